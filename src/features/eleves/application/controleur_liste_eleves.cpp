/*
 * Derives what the students' list screen shows from the shared query, the loaded classes and the
 * session's rights, and turns the screen's gestures into changes of that query. The getters keep
 * no copy: each recomputes through the liste_eleves rules, and the single changed signal tells QML
 * to read them again. Gestures write only to the query provider, whose own signal then brings the
 * new titles and the new page of students. Printing runs apart as a coroutine: it reads the
 * matching students, builds the PDF, then opens it.
 */
#include "features/eleves/application/controleur_liste_eleves.h"

#include "common/pdf_document.h"
#include "core/network/api_error.h"
#include "core/utils/clock.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/rappel_qml.h"
#include "features/auth/application/droits_session.h"
#include "features/auth/application/etat_session.h"
#include "features/classes/application/classes_provider.h"
#include "features/eleves/application/eleves_provider.h"
#include "features/eleves/application/eleves_query_provider.h"
#include "features/eleves/application/pdf_liste_eleves.h"
#include "features/eleves/data/eleves_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// The services are held by reference and not owned, so each must outlive the controller.
ControleurListeEleves::ControleurListeEleves(ElevesRepository &repository, ElevesQueryProvider &query,
    ElevesProvider &eleves, ClassesProvider &classes, const DroitsSession &droits,
    const EtatSession &etatSession, PdfDownloadIo &documents, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_query(query)
    , m_eleves(eleves)
    , m_classes(classes)
    , m_droits(droits)
    , m_etatSession(etatSession)
    , m_documents(documents)
    , m_clock(clock)
{
    connect(&m_query, &ElevesQueryProvider::queryChanged, this, &ControleurListeEleves::changed);
    connect(&m_classes, &AsyncHolder::changed, this, &ControleurListeEleves::changed);
    connect(&m_droits, &DroitsSession::changed, this, &ControleurListeEleves::changed);
    // A new page of students does not emit changed, since no property reads it; it only has its
    // page number checked.
    connect(&m_eleves, &AsyncHolder::changed, this, &ControleurListeEleves::corrigerPage);
}

liste_eleves::Droits ControleurListeEleves::droitsListe() const
{
    return { m_droits.voitFinance(), m_droits.peutEcrire(), m_droits.peutGererEffectifs() };
}

std::optional<Classe> ControleurListeEleves::classe() const
{
    return liste_eleves::classeChoisie(m_query.query(), m_classes.classes());
}

bool ControleurListeEleves::estHub() const
{
    return m_query.vue() == ElevesVue::hub;
}

QString ControleurListeEleves::titre() const
{
    return liste_eleves::entete(m_query.query(), classe()).titre;
}

QString ControleurListeEleves::sousTitre() const
{
    return liste_eleves::entete(m_query.query(), classe()).sousTitre;
}

QString ControleurListeEleves::indiceRecherche() const
{
    return liste_eleves::indiceRecherche(m_query.query());
}

QString ControleurListeEleves::titreVide() const
{
    return liste_eleves::vide(m_query.query(), m_droits.peutEcrire()).titre;
}

QString ControleurListeEleves::messageVide() const
{
    return liste_eleves::vide(m_query.query(), m_droits.peutEcrire()).message;
}

bool ControleurListeEleves::videInscrire() const
{
    return liste_eleves::vide(m_query.query(), m_droits.peutEcrire()).inscrire;
}

QVariantMap ControleurListeEleves::badge(const QVariant &item, const QString &devise) const
{
    // A variant holding another type yields a default-constructed EleveListItem, so the rules
    // still run, on an empty record. The tone is passed to QML as a plain int.
    const liste_eleves::Badge b = liste_eleves::badge(item.value<EleveListItem>(), devise);
    return { { u"libelle"_s, b.libelle }, { u"ton"_s, int(b.ton) }, { u"icone"_s, b.icone } };
}

QVariantList ControleurListeEleves::actions(const QVariant &item) const
{
    QVariantList liste;
    for (const liste_eleves::ActionLigne &a :
        liste_eleves::actionsLigne(item.value<EleveListItem>(), droitsListe(), m_query.repertoire()))
        liste.append(QVariantMap {
            { u"libelle"_s, a.libelle }, { u"valeur"_s, a.valeur }, { u"danger"_s, a.danger } });
    return liste;
}

QVariantMap ControleurListeEleves::pagination(const QVariant &resultat) const
{
    const liste_eleves::Pagination p = liste_eleves::pagination(resultat.value<EleveListResult>());
    return { { u"texte"_s, p.texte }, { u"premier"_s, p.premier }, { u"dernier"_s, p.dernier },
        { u"total"_s, p.total }, { u"precedent"_s, p.precedent }, { u"suivant"_s, p.suivant } };
}

QVariantMap ControleurListeEleves::carte(const QVariant &classe, const QString &devise) const
{
    const liste_eleves::Carte c = liste_eleves::carteClasse(classe.value<Classe>(), devise);
    return { { u"places"_s, c.places }, { u"aJour"_s, c.aJour }, { u"retards"_s, c.retards } };
}

void ControleurListeEleves::rechercher(const QString &texte)
{
    // The page goes back to 1 because the new search may match fewer pages than the one being
    // shown.
    m_query.modifier({ .page = 1, .recherche = texte.trimmed() });
}

void ControleurListeEleves::retourHub()
{
    m_query.modifier({ .effacerClasse = true,
        .page = 1,
        .recherche = QString(),
        .repertoire = ElevesQuery::repertoireActifs });
}

void ControleurListeEleves::choisirRepertoireHub(const QString &repertoire)
{
    m_query.modifier({ .effacerClasse = true, .page = 1, .recherche = QString(), .repertoire = repertoire });
}

void ControleurListeEleves::choisirRepertoireListe(const QString &repertoire)
{
    const bool anciens = repertoire == ElevesQuery::repertoireAnciens;
    // From page 3 of a class with the search "dia", "anciens" gives page 1 with neither class nor
    // search, while "actifs" gives page 1 with both kept.
    m_query.modifier({ .effacerClasse = anciens,
        .page = 1,
        .recherche = anciens ? QString() : m_query.recherche(),
        .repertoire = repertoire });
}

void ControleurListeEleves::ouvrirClasse(const QString &classeId)
{
    m_query.modifier({ .classeId = classeId,
        .page = 1,
        .recherche = QString(),
        .repertoire = ElevesQuery::repertoireActifs });
}

void ControleurListeEleves::reinitialiserFiltres()
{
    m_query.modifier({ .filtrePleines = false, .filtreRetardsSeuls = false, .tri = HubTri::nomAsc });
}

QString ControleurListeEleves::tri() const
{
    switch (m_query.tri()) {
    case HubTri::effectifDesc:
        return u"effectif"_s;
    case HubTri::retardsDesc:
        return u"retards"_s;
    case HubTri::nomAsc:
        break;
    }
    // Reached for nomAsc; the switch has no default, so a compiler can point out an enumerator
    // added later and not handled.
    return u"nom"_s;
}

void ControleurListeEleves::trier(const QString &tri)
{
    // Any text other than "effectif" or "retards" sorts by name.
    m_query.modifier({ .tri = tri == u"effectif"_s ? HubTri::effectifDesc
            : tri == u"retards"_s                  ? HubTri::retardsDesc
                                                   : HubTri::nomAsc });
}

void ControleurListeEleves::allerA(int page)
{
    // Only the lower bound is enforced here: 0 or -2 becomes 1. A page beyond the end is handled
    // by corrigerPage() once it comes back empty.
    m_query.modifier({ .page = std::max(1, page) });
}

void ControleurListeEleves::corrigerPage()
{
    // During a load the held result may still be the previous one, so the check waits for the
    // change that follows.
    if (!m_eleves.hasData() || m_eleves.loading())
        return;
    const EleveListResult r = m_eleves.resultat();
    // A result for another page than the query's is out of date, and correcting from it would
    // overwrite the page just chosen.
    if (!r.items().isEmpty() || r.page() != m_query.page())
        return;
    // With 20 rows a page, if page 3 comes back empty and 40 students remain, the query moves to
    // page 2. That triggers a reload and a second pass here, which stops because the page now has
    // rows.
    const int page = liste_eleves::pageAvecLignes(r.page(), r.total(), r.pageSize());
    if (page != r.page())
        m_query.setPage(page);
}

QCoro::Task<std::optional<QString>> ControleurListeEleves::imprimerTache()
{
    // The controller may be destroyed while the read is suspended; this pointer then becomes null.
    QPointer<ControleurListeEleves> self(this);
    // Filters, titles and establishment name are taken before the suspension, so the document
    // matches the students read even if the query changes meanwhile.
    const liste_eleves::Impression i = liste_eleves::impression(m_query.query(), classe());
    const QString nom = m_etatSession.nomEtablissement();
    const QList<EleveListItem> eleves
        = co_await m_repository.listerTous(i.classeId, i.repertoire, i.recherche);
    // Must come before any use of a member after the wait.
    if (!self)
        co_return std::nullopt;
    if (eleves.isEmpty())
        co_return std::nullopt;
    // Errors of the read above pass through unchanged; only building and opening the document are
    // converted, so callers have ApiError alone to handle for these steps.
    try {
        const QByteArray pdf
            = genererPdfListeEleves(eleves, nom.isEmpty() ? std::nullopt : std::optional(nom), i.sousTitre,
                i.titre, m_clock.now().toLocalTime());
        co_return m_documents.openPdfBytes(pdf, i.nomFichier);
    } catch (const PdfErreur &erreur) {
        throw ApiError(u"DOCUMENT"_s, QString::fromUtf8(erreur.what()));
    } catch (const DocumentErreur &erreur) {
        throw ApiError(u"DOCUMENT"_s, erreur.message());
    }
}

void ControleurListeEleves::imprimer(const QJSValue &rappel)
{
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurListeEleves> self) -> QCoro::Task<QVariant> {
            const std::optional<QString> chemin = co_await self->imprimerTache();
            if (chemin)
                co_return QVariantMap { { u"chemin"_s, *chemin } };
            // Having nothing to print counts as a success carrying a message, not as an error. The
            // text is static, so it can be read even if the controller is gone.
            co_return QVariantMap { { u"message"_s, messageRienAImprimer } };
        }(this),
        rappel);
}
