/*
 * Drives the arrears screen: it holds the chosen class, the page and the last rows, and builds the
 * printed list, the CSV and the reminders. Choosing a class or turning a page changes m_classeId
 * or m_page, then starts _charger(), which reads both and publishes the outcome through changed().
 * The three file actions build a Fichier in a captureless coroutine and hand it to
 * ouvrirFichier(), which handles the busy flag, the errors and the opening. Coroutines that touch
 * the controller after a wait check a QPointer first, since it may be destroyed meanwhile.
 */
#include "features/retards/application/controleur_retards.h"

#include "features/retards/application/decompte_sms.h"

#include "common/money_format.h"
#include "common/pdf_document.h"
#include "core/network/api_error.h"
#include "core/utils/clock.h"
#include "core/utils/document_opener.h"
#include "core/utils/en_variants.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/rappel_qml.h"
#include "core/utils/run_detached.h"
#include "features/auth/application/etat_session.h"
#include "features/classes/data/classes_repository.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/retards/application/pdf_liste_retards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

ControleurRetards::ControleurRetards(DashboardRepository &repository, ClassesRepository &classes,
    RapportsRepository &rapports, const EtatSession &etatSession, PdfDownloadIo &documents, const Clock &clock,
    QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_classesRepository(classes)
    , m_rapportsRepository(rapports)
    , m_etatSession(etatSession)
    , m_documents(documents)
    , m_clock(clock)
{ }

QVariantList ControleurRetards::items() const
{
    // Empty both before the first answer and for a page without rows; aResultat() tells the two
    // apart.
    return m_resultat ? enVariants(m_resultat->items) : QVariantList();
}

QVariantList ControleurRetards::choixClasses() const
{
    // The empty id is the value filtre() reads as "no filter", so this entry can be passed to
    // choisirClasse() like any class.
    QVariantList out { QVariantMap { { u"id"_s, QString() }, { u"nom"_s, u"Toutes"_s } } };
    for (const auto &[id, nom] : m_classes)
        out.append(QVariantMap { { u"id"_s, id }, { u"nom"_s, nom } });
    return out;
}

QString ControleurRetards::textePagination() const
{
    if (!m_resultat)
        return {};
    // Uses the page of the answer, not m_page, so the text keeps describing the rows on display
    // while another page loads.
    return QString::number(m_resultat->total) + u" élève(s) · page "_s + QString::number(m_resultat->page);
}

bool ControleurRetards::suivantActif() const
{
    // With 45 rows by 20, page 2 gives 40 < 45 and has a next page; page 3 gives 60 and has none.
    // The product is taken in 64 bits so that it cannot overflow an int.
    return m_resultat && qint64(m_page) * m_resultat->pageSize < m_resultat->total;
}

void ControleurRetards::ouvrir()
{
    // m_resultat is left alone, so rows of an earlier visit stay until the first page arrives. The
    // two loads are independent: neither waits for the other.
    m_classeId.clear();
    m_page = 1;
    m_erreur.clear();
    emit changed();
    velaro::lancerSansAttendre(_chargerClasses());
    velaro::lancerSansAttendre(_charger());
}

void ControleurRetards::choisirClasse(const QString &classeId)
{
    m_classeId = classeId;
    // The current page may not exist in the new class, which can have fewer rows.
    m_page = 1;
    velaro::lancerSansAttendre(_charger());
}

void ControleurRetards::pagePrecedente()
{
    if (!precedentActif())
        return;
    --m_page;
    velaro::lancerSansAttendre(_charger());
}

void ControleurRetards::pageSuivante()
{
    if (!suivantActif())
        return;
    ++m_page;
    velaro::lancerSansAttendre(_charger());
}

void ControleurRetards::recharger()
{
    velaro::lancerSansAttendre(_charger());
}

QCoro::Task<void> ControleurRetards::_charger()
{
    QPointer<ControleurRetards> self(this);
    // Numbers this load. If page 2 is asked for as load 5 and page 3 as load 6, the answer to 5
    // finds m_generation at 6 and leaves without touching the state, whichever comes back first.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();
    std::optional<RetardListResult> resultat;
    QString erreur;
    try {
        resultat = co_await m_repository.retards(filtre(), m_page, taillePage);
    } catch (const ApiError &e) {
        erreur = e.message();
    }
    // A later load supersedes this one; a closed screen's controller lives on, but may be gone in tests.
    if (!self || generation != m_generation)
        co_return;
    if (resultat)
        m_resultat = std::move(resultat);
    m_erreur = erreur;
    // Only the newest load gets here, so the loading flag stays up until the last request asked
    // for is answered.
    m_chargement = false;
    emit changed();
}

QCoro::Task<void> ControleurRetards::_chargerClasses()
{
    QPointer<ControleurRetards> self(this);
    QList<Classe> classes;
    try {
        classes = co_await m_classesRepository.lister();
    } catch (const ApiError &) {
        // The filter then offers "Toutes" alone.
    }
    if (!self)
        co_return;
    // Also reached after a failed call, with classes empty: choices from an earlier load are then
    // dropped.
    m_classes.clear();
    for (const Classe &c : std::as_const(classes))
        m_classes.append({ c.id(), c.nom() });
    emit changed();
}

std::optional<QString> ControleurRetards::filtre() const
{
    return m_classeId.isEmpty() ? std::nullopt : std::optional(m_classeId);
}

// Gives nullopt for "Toutes", and also for an id that m_classes does not hold, since that list is
// loaded apart from the rows.
std::optional<QString> ControleurRetards::nomClasseChoisie() const
{
    for (const auto &[id, nom] : m_classes) {
        if (!m_classeId.isEmpty() && id == m_classeId)
            return nom;
    }
    return std::nullopt;
}

rappels::Expediteur ControleurRetards::expediteur() const
{
    return { m_etatSession.nomEtablissement(), m_etatSession.devise(), m_etatSession.telephoneEtablissement(),
        m_etatSession.emailEtablissement() };
}

QString ControleurRetards::sousTitre(const QVariant &item) const
{
    // A variant that neither holds a RetardListItem nor converts to one gives a
    // default-constructed item, not an error.
    const RetardListItem r = item.value<RetardListItem>();
    QStringList parts;
    if (r.matricule && !r.matricule->isEmpty())
        parts << *r.matricule;
    parts << r.classe << r.parentNom << r.parentTel;
    return parts.join(u" · "_s);
}

// occupe is a reference to one of this controller's flags, so it may be written after the wait
// only while self is alive. The errors of tache go on to the caller.
QCoro::Task<QVariantMap> ControleurRetards::ouvrirFichier(bool &occupe, QCoro::Task<Fichier> tache, QString nom)
{
    QPointer<ControleurRetards> self(this);
    occupe = true;
    emit changed();
    Fichier fichier;
    std::exception_ptr echec;
    try {
        fichier = co_await std::move(tache);
    } catch (...) {
        // Set aside rather than rethrown here, so that the flag is cleared and changed() emitted
        // before the caller sees the failure.
        echec = std::current_exception();
    }
    if (self) {
        occupe = false;
        emit self->changed();
    }
    if (echec)
        std::rethrow_exception(echec);
    // Without bytes nothing is opened, and valeur goes back as it is, for instance with the
    // "nothing to print" message.
    if (!self || !fichier.octets)
        co_return fichier.valeur;
    // The name goes through the opener's cleaning like every document name.
    QString chemin;
    std::optional<QString> erreur;
    try {
        chemin = m_documents.openPdfBytes(*fichier.octets, nom);
    } catch (const DocumentErreur &e) {
        erreur = e.message();
    }
    // A failure to open becomes an ApiError with the opener's own message.
    if (erreur)
        throw ApiError(u"DOCUMENT"_s, *erreur);
    // Added to what the action put in valeur, so the CSV's message or the reminders' count comes
    // back beside the path.
    fichier.valeur.insert(u"chemin"_s, chemin);
    co_return fichier.valeur;
}

QCoro::Task<QVariantMap> ControleurRetards::imprimerTache()
{
    // Takes its inputs as parameters instead of using this: the texts are copied into its own
    // coroutine frame, so it can finish without reading the controller. The repository and the
    // clock are references and must outlive it.
    const auto liste = [](DashboardRepository &repository, const Clock &clock, std::optional<QString> filtre,
                           std::optional<QString> classeNom, QString etablissement,
                           QString devise) -> QCoro::Task<Fichier> {
        const RetardsTous tous = co_await repository.retardsTous(filtre);
        if (tous.items.isEmpty())
            co_return Fichier { std::nullopt, { { u"message"_s, messageRienAImprimer } } };
        const std::optional<QString> nomEtablissement
            = etablissement.isEmpty() ? std::nullopt : std::optional(etablissement);
        QByteArray pdf;
        bool echec = false;
        try {
            pdf = genererPdfListeRetards(classeNom, nomEtablissement,
                [devise](qint64 m) { return money_format::formatMontant(m, devise); }, tous.items,
                { clock.now().toLocalTime(), tous.incomplet, tous.total });
        } catch (const PdfErreur &) {
            echec = true;
        }
        if (echec)
            throw ApiError(u"DOCUMENT"_s, messageEchecPdf);
        co_return Fichier { std::move(pdf), {} };
    };
    // The filter, the class name and the file name are all read before the first wait, so they
    // describe the same choice even if the user picks another class during the download.
    const std::optional<QString> classeNom = nomClasseChoisie();
    QCoro::Task<Fichier> tache = liste(m_repository, m_clock, filtre(), classeNom,
        m_etatSession.nomEtablissement(), m_etatSession.devise());
    QString nom = nomFichierListeRetards(classeNom);
    co_return co_await ouvrirFichier(m_impression, std::move(tache), std::move(nom));
}

void ControleurRetards::imprimer(const QJSValue &rappel)
{
    // The lambda is a temporary, gone once this statement ends, while its coroutine may still be
    // waiting. self is therefore a parameter, which is copied into the coroutine frame, and not a
    // capture, which would dangle.
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurRetards> self) -> QCoro::Task<QVariant> {
            co_return QVariant(co_await self->imprimerTache());
        }(this),
        rappel);
}

QCoro::Task<QVariantMap> ControleurRetards::exporterCsvTache()
{
    const auto csv = [](RapportsRepository &rapports) -> QCoro::Task<Fichier> {
        // No class is passed here: unlike the printed list and the reminders, this export does not
        // depend on the filter.
        QByteArray octets = co_await rapports.telechargerCsv(u"/rapports/retards.csv"_s);
        co_return Fichier { std::move(octets),
            { { u"message"_s, QString(u"Export "_s + nomFichierCsv + u" prêt."_s) } } };
    };
    QCoro::Task<Fichier> tache = csv(m_rapportsRepository);
    // m_export is shared with exporterRappelsTache(), so exportEnCours reports either export.
    co_return co_await ouvrirFichier(m_export, std::move(tache), nomFichierCsv);
}

void ControleurRetards::exporterCsv(const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurRetards> self) -> QCoro::Task<QVariant> {
            co_return QVariant(co_await self->exporterCsvTache());
        }(this),
        rappel);
}

QVariantMap ControleurRetards::rappel(const QVariant &item) const
{
    const RetardListItem r = item.value<RetardListItem>();
    const rappels::Rappel t = rappels::rappelPour(r, expediteur());
    // The parent's e-mail is not known: the mail program asks for the recipient.
    const sms::Decompte decompte = sms::compter(t.sms);
    // decompteSmsUnePartie is filled even when smsUnePartie is blank, so smsUnePartie is the one
    // to test before offering the short version.
    return { { u"objet"_s, t.objet }, { u"message"_s, t.message }, { u"sms"_s, t.sms },
        { u"decompteSms"_s, sms::libelle(decompte) },
        // Offered only when the message costs more than one text message.
        { u"smsUnePartie"_s, decompte.parties > 1 ? t.smsUnePartie : QString() },
        { u"decompteSmsUnePartie"_s, sms::libelle(sms::compter(t.smsUnePartie)) },
        { u"mailto"_s, QString::fromLatin1(rappels::mailto({}, t.objet, t.message)) } };
}

QCoro::Task<QVariantMap> ControleurRetards::exporterRappelsTache()
{
    const auto fichier = [](DashboardRepository &repository, std::optional<QString> filtre, QString portee,
                             rappels::Expediteur exp) -> QCoro::Task<Fichier> {
        const RetardsTous tous = co_await repository.retardsTous(filtre);
        if (tous.items.isEmpty())
            co_return Fichier { std::nullopt, { { u"message"_s, messageRienARappeler } } };
        const QString texte = rappels::fichierRappels(tous.items, exp, portee, tous.incomplet);
        // nombre counts the rows received, which may be fewer than the server's total when
        // tous.incomplet is set.
        co_return Fichier { texte.toUtf8(), { { u"nombre"_s, qint64(tous.items.size()) } } };
    };
    const std::optional<QString> classeNom = nomClasseChoisie();
    QString portee = classeNom ? u"classe "_s + *classeNom : u"toutes les classes"_s;
    QCoro::Task<Fichier> tache = fichier(m_repository, filtre(), std::move(portee), expediteur());
    QString nom = nomFichierListeRetards(classeNom);
    // Reuses the printed list's naming rule: "retards-toutes-classes.pdf" becomes
    // "rappels-toutes-classes.txt".
    nom.replace(u"retards-"_s, u"rappels-"_s).replace(u".pdf"_s, u".txt"_s);
    co_return co_await ouvrirFichier(m_export, std::move(tache), std::move(nom));
}

void ControleurRetards::exporterRappels(const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurRetards> self) -> QCoro::Task<QVariant> {
            co_return QVariant(co_await self->exporterRappelsTache());
        }(this),
        rappel);
}

void ControleurRetards::copier(const QString &texte) const
{
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setText(texte);
}

bool ControleurRetards::ouvrirMessagerie(const QString &mailto) const
{
    // The address is already percent-encoded, so it is parsed as encoded; strict mode makes a
    // malformed one invalid instead of repairing it. The scheme test keeps other kinds of address,
    // such as a file or a web page, from reaching the desktop through this method.
    const QUrl url = QUrl::fromEncoded(mailto.toLatin1(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"mailto"_s)
        return false;
    return ouvrirAvecLeBureau(url);
}
