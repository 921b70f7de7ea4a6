#pragma once

#include "core/session/async_holder.h"

#include <QVariant>

#include <optional>

// An asynchronous holder whose loads wait for the test: each load ends when the test calls
// reussir (data), echouer (an ApiError) or planter (any other exception). QML tests create it as
// VelaroTests' HolderPilote.
class HolderPilote : public AsyncHolder {
    Q_OBJECT
    Q_PROPERTY(int chargements READ chargements NOTIFY chargementsChanged)

public:
    explicit HolderPilote(QObject *parent = nullptr);

    int chargements() const { return m_chargements; }

    Q_INVOKABLE int observateurs() const { return watchers(); }
    Q_INVOKABLE void reussir(const QVariant &valeur);
    Q_INVOKABLE void echouer(const QString &code, const QString &message);
    Q_INVOKABLE void planter(const QString &texte);

signals:
    void chargementsChanged();
    void repondu();

protected:
    QCoro::Task<QVariant> load() override;

private:
    enum class Issue { Donnees, ApiErreur, Exception };

    int m_chargements = 0;
    Issue m_issue = Issue::Donnees;
    QVariant m_valeur;
    QString m_code;
    QString m_message;
};
