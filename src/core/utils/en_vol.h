#pragma once

#include <QList>

#include <coroutine>
#include <utility>

// An operation in flight that later callers wait for instead of starting their own: they are
// resumed, in order, with its result when it ends.
template<typename T> class EnVol {
public:
    struct Attente {
        EnVol &enVol;
        bool await_ready() const noexcept { return enVol.m_fini; }
        void await_suspend(std::coroutine_handle<> handle) { enVol.m_attentes.append(handle); }
        T await_resume() const { return enVol.m_resultat; }
    };

    Attente attendre() { return Attente { *this }; }
    void terminer(T resultat)
    {
        m_resultat = std::move(resultat);
        m_fini = true;
        const QList<std::coroutine_handle<>> attentes = std::exchange(m_attentes, {});
        for (std::coroutine_handle<> handle : attentes)
            handle.resume();
    }

private:
    bool m_fini = false;
    T m_resultat {};
    QList<std::coroutine_handle<>> m_attentes;
};
