#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The signed-in session as the core sees it: which establishment is open, and when that may have
// changed. The container adapts the session controller to it, so core never depends on a feature.
class SessionSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The signed-in user's establishment; std::nullopt when signed out or none is chosen yet.
    virtual std::optional<QString> etablissementCourant() const = 0;

signals:
    // Every published state of the session (a refreshed token too), even one equal to the previous.
    void sessionChanged();
};
