/*
 * Drives a wizard of three steps: the class (0), its prices (1), then the instalments and other
 * fees (2). The caller starts with ouvrir, which resets everything, and may then call preremplir
 * to load an existing schedule. Moving forward validates through BaremeRegles, whose error text,
 * when not empty, blocks the step and is shown. The class is saved on leaving step 0 and the
 * schedule by valider, both in detached coroutines guarded by the busy mark. The two lists of
 * drafts are the shared state that the editing methods replace and the view reads back.
 */
#include "features/classes/application/assistant_bareme.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/classes/application/controleur_classes.h"
#include "features/classes/data/classes_repository.h"

using namespace Qt::StringLiterals;

namespace {

// The position in this list is the number the view passes to choisirMode, and libellesModes gives
// the labels in the same order. Inserting or moving an entry changes the meaning of each position
// after it.
const QList<ModeDecoupage> modes { ModeDecoupage::uneFois, ModeDecoupage::troisPeriodes,
    ModeDecoupage::mensuel9, ModeDecoupage::personnalise };

// A whole number typed in an amount field (the same reading as the prices).
std::optional<qint64> entier(const QString &texte)
{
    // Surrounding spaces are accepted, so " 5000 " gives 5000. An empty text, "12.5" or "5 000"
    // gives no value, and the caller decides what that means.
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

} // namespace

AssistantBareme::AssistantBareme(QObject *parent)
    : QObject(parent)
{ }

void AssistantBareme::setControleur(ControleurClasses *controleur)
{
    if (m_controleur == controleur)
        return;
    m_controleur = controleur;
    emit controleurChanged();
}

void AssistantBareme::setEtape(int etape)
{
    if (m_etape == etape)
        return;
    m_etape = etape;
    emit etapeChanged();
}

void AssistantBareme::setIllimitee(bool illimitee)
{
    // Leaving early when nothing changes avoids needless signals and stops a binding that writes
    // the same value back from looping.
    if (m_illimitee == illimitee)
        return;
    m_illimitee = illimitee;
    emit illimiteeChanged();
    // "Illimité" empties the capacity.
    if (illimitee && !m_capaciteTexte.isEmpty()) {
        m_capaciteTexte.clear();
        emit capaciteTexteChanged();
    }
}

void AssistantBareme::setInscriptionTexte(const QString &texte)
{
    if (m_inscriptionTexte == texte)
        return;
    m_inscriptionTexte = texte;
    // Both price fields share one signal, since the yearly total depends on the two of them.
    emit prixChanged();
}

void AssistantBareme::setScolariteTexte(const QString &texte)
{
    if (m_scolariteTexte == texte)
        return;
    m_scolariteTexte = texte;
    emit prixChanged();
}

double AssistantBareme::totalAnnee() const
{
    return double(BaremeRegles::lireMontant(m_inscriptionTexte) + BaremeRegles::lireMontant(m_scolariteTexte));
}

QStringList AssistantBareme::libellesModes() const
{
    QStringList out;
    for (const ModeDecoupage m : modes)
        out.append(BaremeRegles::libelleMode(m));
    return out;
}

// The flag montantVideSousUn affects only the text of the amount: a fee of 0 shows an empty field
// ready to be typed in, while a period of 0 shows "0". The numeric value is given in both cases.
QVariantList AssistantBareme::versQml(const QList<PeriodeDraft> &liste, bool montantVideSousUn)
{
    QVariantList out;
    for (const PeriodeDraft &p : liste) {
        QVariantMap m;
        m.insert(u"ordre"_s, p.ordre);
        m.insert(u"type"_s, p.typeWire());
        // The registration instalment stays: supprimerPeriode refuses it.
        m.insert(u"supprimable"_s, p.type != TypeFrais::inscription);
        m.insert(u"libelle"_s, p.libelle);
        m.insert(u"montant"_s, p.montant);
        m.insert(
            u"montantTexte"_s, montantVideSousUn && p.montant < 1 ? QString() : QString::number(p.montant));
        m.insert(u"dateLimite"_s, dateVersApi(p.dateLimite));
        out.append(m);
    }
    return out;
}

QVariantList AssistantBareme::periodes() const
{
    return versQml(m_periodes, false);
}

QVariantList AssistantBareme::autresFrais() const
{
    return versQml(m_autresFrais, true);
}

void AssistantBareme::setErreur(const QString &erreur)
{
    if (m_erreur == erreur)
        return;
    m_erreur = erreur;
    emit erreurChanged();
}

void AssistantBareme::setOccupe(bool occupe)
{
    if (m_occupe == occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}

void AssistantBareme::setPeriodes(QList<PeriodeDraft> periodes)
{
    // Unlike the simple setters, this one signals even for an identical list, so the rows are
    // redrawn from the stored drafts.
    m_periodes = std::move(periodes);
    emit periodesChanged();
}

void AssistantBareme::setAutresFrais(QList<PeriodeDraft> frais)
{
    m_autresFrais = std::move(frais);
    emit autresFraisChanged();
}

// Resets the state left by an earlier class, because the same object can be opened again. Each
// signal follows its own assignment, so a reader sees the new value.
void AssistantBareme::ouvrir(const QVariant &classe)
{
    m_classe = classe.value<Classe>();
    emit classeChanged();
    setEtape(0);
    m_nom = m_classe.nom();
    emit nomChanged();
    m_illimitee = m_classe.illimitee();
    emit illimiteeChanged();
    // The capacity is dereferenced only when the class is not unlimited; otherwise the field stays
    // empty.
    m_capaciteTexte = m_illimitee ? QString() : QString::number(*m_classe.capacite());
    emit capaciteTexteChanged();
    m_inscriptionTexte.clear();
    m_scolariteTexte.clear();
    emit prixChanged();
    // The split starts at three periods, but the lists stay empty until continuerPrix generates
    // the instalments from the prices.
    m_mode = ModeDecoupage::troisPeriodes;
    emit modeChanged();
    setPeriodes({});
    setAutresFrais({});
    setErreur({});
    setOccupe(false);
}

// Must come after ouvrir, which would clear what is loaded here. With an empty schedule nothing is
// touched, and the defaults of ouvrir stand.
void AssistantBareme::preremplir(const QVariantList &echeances)
{
    if (echeances.isEmpty())
        return;
    QList<PeriodeDraft> inscriptions, scolarites, autres;
    qint64 sommeScolarite = 0;
    for (const QVariant &v : echeances) {
        const PeriodeDraft p = PeriodeDraft::depuis(v.value<Echeance>());
        switch (p.type) {
        case TypeFrais::inscription:
            inscriptions.append(p);
            break;
        case TypeFrais::scolarite:
            // The tuition price is the sum of its instalments: 40000, 30000 and 30000 fill the
            // field with 100000.
            sommeScolarite += p.montant;
            scolarites.append(p);
            break;
        case TypeFrais::autre:
            autres.append(p);
            break;
        }
    }
    // The registration price comes from the first registration line alone; any further one stays
    // in the list but does not count in the field.
    if (!inscriptions.isEmpty())
        m_inscriptionTexte = QString::number(inscriptions.first().montant);
    if (!scolarites.isEmpty())
        m_scolariteTexte = QString::number(sommeScolarite);
    emit prixChanged();
    // Registration goes ahead of tuition whatever the order received, and the order within each
    // group is kept.
    setPeriodes(inscriptions + scolarites);
    setAutresFrais(autres);
    // The loaded instalments need not match a preset split, so the mode becomes the custom one,
    // which is also the only mode where ajouterPeriode works.
    m_mode = ModeDecoupage::personnalise;
    emit modeChanged();
}

void AssistantBareme::continuerClasse()
{
    if (m_occupe)
        return;
    const BaremeRegles::InfosClasse infos = BaremeRegles::verifierClasse(m_nom, m_capaciteTexte, m_illimitee);
    if (!infos.erreur.isEmpty()) {
        setErreur(infos.erreur);
        return;
    }
    // The busy mark is set before the coroutine starts, so a second press during the save stops at
    // the test above.
    setOccupe(true);
    setErreur({});
    velaro::lancerSansAttendre(enregistrerClasse(infos.nom, infos.capacite, m_illimitee));
}

QCoro::Task<> AssistantBareme::enregistrerClasse(QString nom, std::optional<qint64> capacite, bool illimitee)
{
    // The wizard may be destroyed while the request is in flight. The guarded pointer tells so
    // afterwards, and the results wait in local variables, not in members.
    const QPointer<AssistantBareme> moi(this);
    const QPointer<ControleurClasses> controleur = m_controleur;
    // Without a controller there is nothing to save with. The busy mark is lowered so the step
    // does not stay locked.
    if (!controleur) {
        setOccupe(false);
        co_return;
    }
    std::optional<Classe> enregistree;
    QString echec;
    try {
        enregistree = co_await controleur->depot().modifier(m_classe.id(), nom, capacite, illimitee);
    } catch (const ApiError &e) {
        echec = e.message();
    }
    // No member may be touched before this test, since the object may be gone once the wait is
    // over.
    if (!moi)
        co_return;
    setOccupe(false);
    if (!enregistree) {
        setErreur(echec);
        co_return;
    }
    // The class returned by the repository replaces the local one, so the later save of the
    // schedule uses its id. The step has already moved when classeEnregistree is emitted.
    m_classe = *enregistree;
    emit classeChanged();
    setEtape(1);
    emit classeEnregistree(QVariant::fromValue(m_classe));
}

bool AssistantBareme::continuerPrix()
{
    const QString refus = BaremeRegles::verifierPrix(
        BaremeRegles::lireMontant(m_inscriptionTexte), BaremeRegles::lireMontant(m_scolariteTexte));
    if (!refus.isEmpty()) {
        setErreur(refus);
        return false;
    }
    // The step changes only after the instalments could be generated; on failure the error set by
    // genererPeriodes is shown and the wizard stays where it is.
    if (!genererPeriodes())
        return false;
    setEtape(2);
    return true;
}

void AssistantBareme::retour()
{
    if (m_etape > 0)
        setEtape(m_etape - 1);
}

void AssistantBareme::choisirMode(int mode)
{
    // A position outside the list is ignored, which covers the -1 a selector commonly gives when
    // nothing is chosen.
    if (mode < 0 || mode >= modes.size())
        return;
    // The mode is kept even if the generation then fails: the error is shown and the earlier
    // instalments stay in place.
    m_mode = modes.at(mode);
    emit modeChanged();
    genererPeriodes();
}

bool AssistantBareme::genererPeriodes()
{
    // The current list is passed along with the prices and the day, so the rules can take the
    // existing rows into account.
    const BaremeRegles::Generation g
        = BaremeRegles::genererPeriodes(m_mode, BaremeRegles::lireMontant(m_inscriptionTexte),
            BaremeRegles::lireMontant(m_scolariteTexte), m_aujourdhui, m_periodes);
    // On failure the method returns before setPeriodes, so a refused generation never wipes the
    // rows on screen.
    if (!g.erreur.isEmpty()) {
        setErreur(g.erreur);
        return false;
    }
    setErreur({});
    setPeriodes(g.periodes);
    return true;
}

// Applies one edit to one draft; an unknown field name changes nothing. The last flag sets what an
// unreadable amount does: typing "abc" over 5000 leaves 5000 for a period but gives 0 for a fee.
void AssistantBareme::modifier(
    PeriodeDraft &p, const QString &champ, const QVariant &valeur, bool montantInvalideAZero)
{
    if (champ == u"libelle"_s) {
        p.libelle = valeur.toString();
    } else if (champ == u"montant"_s) {
        const std::optional<qint64> montant = entier(valeur.toString());
        if (montant)
            p.montant = *montant;
        else if (montantInvalideAZero)
            p.montant = 0;
    } else if (champ == u"dateLimite"_s) {
        // The date may come as a QDate or as ISO text. An invalid one, such as a half-typed date,
        // leaves the previous deadline in place.
        const QDate date = valeur.typeId() == QMetaType::QDate
            ? valeur.toDate()
            : QDate::fromString(valeur.toString(), Qt::ISODate);
        if (date.isValid())
            p.dateLimite = date;
    }
}

void AssistantBareme::modifierPeriode(int index, const QString &champ, const QVariant &valeur)
{
    if (index < 0 || index >= m_periodes.size())
        return;
    // The edit is made on a copy and compared with the original, so an edit without effect neither
    // replaces the list nor signals.
    QList<PeriodeDraft> liste = m_periodes;
    modifier(liste[index], champ, valeur, false);
    if (liste == m_periodes)
        return;
    // Text edits keep the field's own text: only a date (or a cleared list) redraws the rows.
    m_periodes = liste;
    if (champ == u"dateLimite"_s)
        emit periodesChanged();
}

void AssistantBareme::modifierFrais(int index, const QString &champ, const QVariant &valeur)
{
    if (index < 0 || index >= m_autresFrais.size())
        return;
    QList<PeriodeDraft> liste = m_autresFrais;
    modifier(liste[index], champ, valeur, true);
    if (liste == m_autresFrais)
        return;
    m_autresFrais = liste;
    // As for the periods, redrawing on each keystroke would replace the text being typed, so only
    // a date signals.
    if (champ == u"dateLimite"_s)
        emit autresFraisChanged();
}

void AssistantBareme::supprimerPeriode(int index)
{
    // Registration is refused here as well as in the "supprimable" mark given to the view, so the
    // rule does not rest on the view alone.
    if (index < 0 || index >= m_periodes.size() || m_periodes.at(index).type == TypeFrais::inscription)
        return;
    QList<PeriodeDraft> liste = m_periodes;
    liste.removeAt(index);
    setPeriodes(liste);
}

void AssistantBareme::supprimerFrais(int index)
{
    if (index < 0 || index >= m_autresFrais.size())
        return;
    QList<PeriodeDraft> liste = m_autresFrais;
    liste.removeAt(index);
    setAutresFrais(liste);
}

void AssistantBareme::ajouterPeriode()
{
    // Adding by hand makes sense only in the custom mode; in the other modes the call does
    // nothing.
    if (m_mode != ModeDecoupage::personnalise)
        return;
    QList<PeriodeDraft> liste = m_periodes;
    liste.append({ .ordre = liste.size() + 1,
        .type = TypeFrais::scolarite,
        .libelle = u"Scolarité"_s,
        .montant = 0,
        .dateLimite = m_aujourdhui.addDays(30) });
    setPeriodes(liste);
}

void AssistantBareme::ajouterFrais()
{
    QList<PeriodeDraft> liste = m_autresFrais;
    // A new fee starts with no label, an amount of 0 that the view shows as an empty field, and a
    // deadline 30 days after the reference day.
    liste.append({ .ordre = 0,
        .type = TypeFrais::autre,
        .libelle = {},
        .montant = 0,
        .dateLimite = m_aujourdhui.addDays(30) });
    setAutresFrais(liste);
}

QList<PeriodeDraft> AssistantBareme::listeAEnregistrer()
{
    const BaremeRegles::Validation v
        = BaremeRegles::validerBareme(m_periodes, m_autresFrais, BaremeRegles::lireMontant(m_scolariteTexte));
    // Set in every case: an empty error clears the message of an earlier attempt.
    setErreur(v.erreur);
    return v.liste;
}

void AssistantBareme::valider()
{
    if (m_occupe)
        return;
    const QList<PeriodeDraft> liste = listeAEnregistrer();
    // An empty list means there is nothing to save, so no request starts and the busy mark stays
    // down.
    if (liste.isEmpty())
        return;
    setOccupe(true);
    velaro::lancerSansAttendre(enregistrerBareme(liste));
}

// Follows the same pattern as enregistrerClasse. The list is taken by value, so edits made during
// the request do not alter what is being sent.
QCoro::Task<> AssistantBareme::enregistrerBareme(QList<PeriodeDraft> liste)
{
    const QPointer<AssistantBareme> moi(this);
    const QPointer<ControleurClasses> controleur = m_controleur;
    if (!controleur) {
        setOccupe(false);
        co_return;
    }
    // The call gives no value to test, so success has its own flag rather than being deduced from
    // an empty error text.
    bool reussi = false;
    QString echec;
    try {
        co_await controleur->depot().remplacerBareme(m_classe.id(), liste);
        reussi = true;
    } catch (const ApiError &e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    setOccupe(false);
    if (!reussi) {
        setErreur(echec);
        co_return;
    }
    // Emitted last, with the busy mark already down; nothing uses the object after it, so a
    // receiver may close the wizard.
    emit enregistre();
}
