#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Build-time configuration: the values are compiled in from the CMake cache
// (VELARO_API_BASE, VELARO_DOWNLOAD_BASE); nothing is read at run time.
class Env {
public:
    static QString apiBase();
    static QString downloadBase();

    static QString fichierWindows() { return QStringLiteral("velaro-windows.zip"); }
    static QString fichierMacos() { return QStringLiteral("velaro-macos.zip"); }
    static QString fichierLinux() { return QStringLiteral("velaro-linux.tar.gz"); }

    // Address of a desktop build in the download folder, or nothing when the
    // build carries no download base.
    static std::optional<QString> downloadUrl(const QString &fileName);
    // The joining rule itself, for any base.
    static std::optional<QString> downloadUrlFrom(const QString &base, const QString &fileName);

    static std::optional<QString> downloadWindows() { return downloadUrl(fichierWindows()); }
    static std::optional<QString> downloadMacos() { return downloadUrl(fichierMacos()); }
    static std::optional<QString> downloadLinux() { return downloadUrl(fichierLinux()); }
};

// QML face of Env, as the singleton "Env". A missing address reads as "".
class EnvQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Env)
    QML_SINGLETON
    Q_PROPERTY(QString apiBase READ apiBase CONSTANT)
    Q_PROPERTY(QString downloadWindows READ downloadWindows CONSTANT)
    Q_PROPERTY(QString downloadMacos READ downloadMacos CONSTANT)
    Q_PROPERTY(QString downloadLinux READ downloadLinux CONSTANT)
    Q_PROPERTY(QString fichierWindows READ fichierWindows CONSTANT)
    Q_PROPERTY(QString fichierMacos READ fichierMacos CONSTANT)
    Q_PROPERTY(QString fichierLinux READ fichierLinux CONSTANT)

public:
    explicit EnvQml(QObject *parent = nullptr);

    QString apiBase() const { return Env::apiBase(); }
    QString downloadWindows() const { return Env::downloadWindows().value_or(QString()); }
    QString downloadMacos() const { return Env::downloadMacos().value_or(QString()); }
    QString downloadLinux() const { return Env::downloadLinux().value_or(QString()); }
    QString fichierWindows() const { return Env::fichierWindows(); }
    QString fichierMacos() const { return Env::fichierMacos(); }
    QString fichierLinux() const { return Env::fichierLinux(); }

    Q_INVOKABLE QString downloadUrl(const QString &fileName) const
    {
        return Env::downloadUrl(fileName).value_or(QString());
    }
};
