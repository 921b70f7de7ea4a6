#pragma once

#include "features/eleves/application/liste_eleves_regles.h"

#include <QJSValue>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ClassesProvider;
class Clock;
class DroitsSession;
class ElevesProvider;
class ElevesQueryProvider;
class ElevesRepository;
class EtatSession;
class PdfDownloadIo;

// What the students screen shows beyond the raw records (titles, badges, menus, pager, hub cards)
// and its printing. The titles follow the query, the loaded classes and the rights. When a page
// comes back empty while students still match (the last one of the last page was taken out or
// deleted), the query moves back to the last page that has rows. QML: Etat.listeEleves.
class ControleurListeEleves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    // Whether the query shows the hub of classes (else a class, a search or the former students).
    Q_PROPERTY(bool estHub READ estHub NOTIFY changed)
    Q_PROPERTY(QString titre READ titre NOTIFY changed)
    Q_PROPERTY(QString sousTitre READ sousTitre NOTIFY changed)
    Q_PROPERTY(QString indiceRecherche READ indiceRecherche NOTIFY changed)
    Q_PROPERTY(QString titreVide READ titreVide NOTIFY changed)
    Q_PROPERTY(QString messageVide READ messageVide NOTIFY changed)
    // Whether the empty list offers "Inscrire un élève".
    Q_PROPERTY(bool videInscrire READ videInscrire NOTIFY changed)
    // The hub's sort as its chip names it: "nom", "effectif" or "retards".
    Q_PROPERTY(QString tri READ tri NOTIFY changed)

public:
    ControleurListeEleves(ElevesRepository &repository, ElevesQueryProvider &query, ElevesProvider &eleves,
        ClassesProvider &classes, const DroitsSession &droits, const EtatSession &etatSession,
        PdfDownloadIo &documents, const Clock &clock, QObject *parent = nullptr);

    bool estHub() const;
    QString titre() const;
    QString sousTitre() const;
    QString indiceRecherche() const;
    QString titreVide() const;
    QString messageVide() const;
    bool videInscrire() const;
    QString tri() const;

    // item: an EleveListItem. { libelle, ton, icone }.
    Q_INVOKABLE QVariantMap badge(const QVariant &item, const QString &devise) const;
    // item: an EleveListItem. [{ libelle, valeur, danger }] for the current rights and directory.
    Q_INVOKABLE QVariantList actions(const QVariant &item) const;
    // resultat: an EleveListResult. { texte, premier, dernier, total, precedent, suivant }.
    Q_INVOKABLE QVariantMap pagination(const QVariant &resultat) const;
    // classe: a Classe. { places, aJour, retards }.
    Q_INVOKABLE QVariantMap carte(const QVariant &classe, const QString &devise) const;

    // The screen's changes of the query, each one replacement (one reload at most).
    // A search typed (trimmed here), back to page 1.
    Q_INVOKABLE void rechercher(const QString &texte);
    // Back to the hub of the active year; sort and filters stay.
    Q_INVOKABLE void retourHub();
    // A directory chosen in the hub: no class, no search, page 1.
    Q_INVOKABLE void choisirRepertoireHub(const QString &repertoire);
    // A directory chosen in the list: "anciens" drops the class and the search, "actifs" keeps them.
    Q_INVOKABLE void choisirRepertoireListe(const QString &repertoire);
    // A class card chosen: its list, active year, no search, page 1.
    Q_INVOKABLE void ouvrirClasse(const QString &classeId);
    // The hub's sort back to "Nom", both filters off.
    Q_INVOKABLE void reinitialiserFiltres();
    Q_INVOKABLE void allerA(int page);
    // tri: "nom", "effectif" or "retards".
    Q_INVOKABLE void trier(const QString &tri);

    // Prints the students of the current query: every match read, the document built and opened
    // under its name. value: { chemin } once opened, or { message } when nothing matches.
    Q_INVOKABLE void imprimer(const QJSValue &rappel);
    // The same, for C++: the file's path, or none when no student matches. Raises ApiError.
    QCoro::Task<std::optional<QString>> imprimerTache();

    static inline const QString messageRienAImprimer
        = QStringLiteral("Aucun élève à imprimer pour ce filtre.");

signals:
    void changed();

private:
    liste_eleves::Droits droitsListe() const;
    std::optional<Classe> classe() const;
    void corrigerPage();

    ElevesRepository &m_repository;
    ElevesQueryProvider &m_query;
    ElevesProvider &m_eleves;
    ClassesProvider &m_classes;
    const DroitsSession &m_droits;
    const EtatSession &m_etatSession;
    PdfDownloadIo &m_documents;
    const Clock &m_clock;
};
