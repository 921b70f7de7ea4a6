#pragma once

#include <QObject>
#include <QString>

// A signed-in workspace for QML tests (VelaroTests' BancEspace), with no server: a local store for
// one school holding the given records, and the router told that a user of that school and role is
// signed in, so that routes open their screens as the application does (offline, read from the
// store).
class BancEspace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the school's local store and writes each JSON array of records into its table.
    Q_INVOKABLE bool remplir(const QString &etablissementId, const QString &table, const QString &json) const;
    // The router's session: `role` (wire form) signed in to the school, or nobody when empty.
    Q_INVOKABLE void connecter(const QString &etablissementId, const QString &role) const;
};
