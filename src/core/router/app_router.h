#pragma once

#include <QObject>
#include <QString>

// Holds the current location. Screens move only through go(); the new location
// replaces the current one.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)

public:
    explicit AppRouter(QObject *parent = nullptr);

    QString location() const { return m_location; }

    Q_INVOKABLE void go(const QString &path);

signals:
    void locationChanged();

private:
    QString m_location;
};
