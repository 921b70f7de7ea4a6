#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

// The shared pattern of the asynchronous state holders (dashboard, classes, students, one student's
// detail, …): loading / error / data, the previous data kept during a reload, invalidate(), computed
// when first watched and dropped when the last watcher goes. Watchers register explicitly.
class AsyncHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString errorCode READ errorCode NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QVariant data READ data NOTIFY changed)

public:
    explicit AsyncHolder(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool hasError() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    const QString &errorCode() const { return m_errorCode; }
    bool hasData() const { return m_data.isValid(); }
    const QVariant &data() const { return m_data; }
    int watchers() const { return m_watchers; }

    // A screen starts showing the value: the first watcher starts the load.
    Q_INVOKABLE void watch();
    // A screen stops showing it: when the last one goes, the value is dropped.
    Q_INVOKABLE void unwatch();
    // Recompute: reload while watched (keeping the previous data meanwhile), else drop the cache.
    Q_INVOKABLE void invalidate();

signals:
    void changed();

protected:
    // The value, as QML shows it. Raise ApiError for what screens must show: any other exception is
    // reported as uncaught and shown as an unexpected error, its text never reaching the screen.
    virtual QCoro::Task<QVariant> load() = 0;

private:
    QCoro::Task<> run(quint64 generation);
    void reset();

    int m_watchers = 0;
    bool m_loading = false;
    QString m_error;
    QString m_errorCode;
    QVariant m_data;
    // Bumped by every start and drop, so that a superseded answer is ignored.
    quint64 m_generation = 0;
};
