#pragma once

#include "core/session/session_source.h"

#include <utility>

// A session set by the test: publier() changes the establishment and notifies, like a sign-in, a
// change of establishment, a refreshed token (same establishment) or a sign-out (std::nullopt).
class FakeSessionSource : public SessionSource {
    Q_OBJECT
public:
    explicit FakeSessionSource(std::optional<QString> etablissementId = std::nullopt, QObject *parent = nullptr)
        : SessionSource(parent)
        , m_etablissementId(std::move(etablissementId))
    { }
    std::optional<QString> etablissementCourant() const override { return m_etablissementId; }
    void publier(std::optional<QString> etablissementId)
    {
        m_etablissementId = std::move(etablissementId);
        emit sessionChanged();
    }

private:
    std::optional<QString> m_etablissementId;
};
