#pragma once

#include "core/network/http_failure.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class PdfDownloadIo;
class RapportsRepository;

// The reports screen's state (Etat.rapports): the chosen period and whether an export runs. One export
// at a time, whichever screen asks: a request while one runs starts nothing.
class ControleurRapports : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString periode READ periode WRITE setPeriode NOTIFY periodeChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)
    // [{ valeur, libelle }] in the order offered.
    Q_PROPERTY(QVariantList periodes READ periodes CONSTANT)
    Q_PROPERTY(QString fichierRetards READ fichierRetards CONSTANT)
    Q_PROPERTY(QString fichierEncaissements READ fichierEncaissements NOTIFY periodeChanged)

public:
    ControleurRapports(RapportsRepository &rapports, PdfDownloadIo &documents, QObject *parent = nullptr);

    QString periode() const { return m_periode; }
    // An unknown or empty value sets the initial period back.
    void setPeriode(const QString &periode);
    bool occupe() const { return m_occupe; }
    QVariantList periodes() const;
    QString fichierRetards() const;
    QString fichierEncaissements() const;

    // The message shown once a file is handed over: "Export " + name + " prêt.".
    Q_INVOKABLE QString messagePret(const QString &nomFichier) const;

    // Starts the export and calls rappel(null, path) or rappel(error) as velaro::lancerPourQml says;
    // false, with nothing sent and rappel never called, while an export runs.
    Q_INVOKABLE bool telechargerRetards(const QJSValue &rappel);
    Q_INVOKABLE bool telechargerEncaissements(const QJSValue &rappel);

    // The same as tasks giving the opened file's path (ApiError on failure, a document that cannot be
    // written or opened too, code "DOCUMENT"); nothing while an export runs.
    std::optional<QCoro::Task<QString>> exporterRetards();
    std::optional<QCoro::Task<QString>> exporterEncaissements();

signals:
    void periodeChanged();
    void occupeChanged();

private:
    QCoro::Task<QString> _download(QString path, QString nomFichier, QueryParams query);
    void setOccupe(bool occupe);

    RapportsRepository &m_rapports;
    PdfDownloadIo &m_documents;
    QString m_periode;
    bool m_occupe = false;
};
