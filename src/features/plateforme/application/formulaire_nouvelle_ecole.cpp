/*
 * Drives a three-step form for a new school, leaving the final request to a subclass. Setters
 * store inputs through _changer, continuer checks the current step with messageEtape and then
 * advances or starts _creer, and corps turns the inputs into JSON. While m_occupe is set, both
 * navigation methods do nothing; continuer does not raise it, which is left to the subclass
 * through _setOccupe. Once fermer has set m_ferme, it is not reset, and setters and navigation
 * stay without effect.
 */
#include "features/plateforme/application/formulaire_nouvelle_ecole.h"

#include "core/utils/date_format.h"
#include "core/utils/run_detached.h"
#include "features/parametres/domain/type_etablissement.h"

using namespace Qt::StringLiterals;

namespace {

// Index of the last step; it has to agree with derniereEtape() and with the three labels of
// libellesEtapes().
constexpr int derniere = 2;
const QString devise = u"XOF"_s;

} // namespace

FormulaireNouvelleEcole::FormulaireNouvelleEcole(QDate aujourdhui, QString separateurAdmin, QObject *parent)
    : QObject(parent)
    , m_separateurAdmin(std::move(separateurAdmin))
    , m_typeIndex(int(typesEtablissement().indexOf(TypeEtablissementUi::autre)))
{
    const AnneeProposee annee = anneeProposee(aujourdhui);
    m_libelleAnnee = annee.libelle;
    m_dateDebut = annee.debut;
    m_dateFin = annee.fin;
}

FormulaireNouvelleEcole::AnneeProposee FormulaireNouvelleEcole::anneeProposee(QDate aujourdhui)
{
    // 15 March 2025 gives y = 2024, so "2024-2025" from 1 September 2024 to 31 July 2025; 1 August
    // 2025 already gives "2025-2026".
    const int y = aujourdhui.month() >= 8 ? aujourdhui.year() : aujourdhui.year() - 1;
    return { QString::number(y) + u"-"_s + QString::number(y + 1), QDate(y, 9, 1), QDate(y + 1, 7, 31) };
}

QStringList FormulaireNouvelleEcole::libellesEtapes() const
{
    return { u"1. École"_s, u"2. Admin"_s, u"3. Année"_s };
}

QStringList FormulaireNouvelleEcole::libellesTypes() const
{
    return libellesTypesEtablissement();
}

// Common path of the setters. An equal value emits nothing, which keeps a two-way binding from
// echoing its own change, and a closed form ignores the write.
template<typename T> void FormulaireNouvelleEcole::_changer(T &champ, const T &valeur)
{
    if (m_ferme || champ == valeur)
        return;
    champ = valeur;
    emit saisieChanged();
}

void FormulaireNouvelleEcole::setTypeIndex(int index)
{
    // Refusing an index such as -1, which a drop-down has without a selection, keeps the at() call
    // in corps() within range.
    if (index < 0 || index >= typesEtablissement().size())
        return;
    _changer(m_typeIndex, index);
}

void FormulaireNouvelleEcole::setNom(const QString &v) { _changer(m_nom, v); }
void FormulaireNouvelleEcole::setTelephone(const QString &v) { _changer(m_telephone, v); }
void FormulaireNouvelleEcole::setNomAdmin(const QString &v) { _changer(m_nomAdmin, v); }
void FormulaireNouvelleEcole::setEmailAdmin(const QString &v) { _changer(m_emailAdmin, v); }
void FormulaireNouvelleEcole::setMotDePasse(const QString &v) { _changer(m_motDePasse, v); }
void FormulaireNouvelleEcole::setLibelleAnnee(const QString &v) { _changer(m_libelleAnnee, v); }

void FormulaireNouvelleEcole::setDateDebut(QDate d)
{
    // An invalid date leaves the previous one in place; the ISO setter relies on this, since
    // fromString gives an invalid date for unreadable text.
    if (d.isValid())
        _changer(m_dateDebut, d);
}

void FormulaireNouvelleEcole::setDateFin(QDate d)
{
    if (d.isValid())
        _changer(m_dateFin, d);
}

QString FormulaireNouvelleEcole::dateDebutIso() const
{
    return date_format::formatDateForApi(m_dateDebut);
}

QString FormulaireNouvelleEcole::dateFinIso() const
{
    return date_format::formatDateForApi(m_dateFin);
}

void FormulaireNouvelleEcole::setDateDebutIso(const QString &iso)
{
    setDateDebut(QDate::fromString(iso, Qt::ISODate));
}

void FormulaireNouvelleEcole::setDateFinIso(const QString &iso)
{
    setDateFin(QDate::fromString(iso, Qt::ISODate));
}

QString FormulaireNouvelleEcole::resume() const
{
    return u"Résumé : "_s + m_nom.trimmed() + m_separateurAdmin + m_emailAdmin.trimmed() + u" · "_s
        + m_libelleAnnee.trimmed();
}

QString FormulaireNouvelleEcole::messageEtape(int etape) const
{
    switch (etape) {
    case 0:
        return m_nom.trimmed().isEmpty() ? messageEtapeEcole : QString();
    case 1: {
        // Characters as people count them, not UTF-16 units.
        const bool court = m_motDePasse.toUcs4().size() < 8;
        return m_nomAdmin.trimmed().isEmpty() || m_emailAdmin.trimmed().isEmpty() || court ? messageEtapeAdmin
                                                                                           : QString();
    }
    default:
        // The end must fall strictly after the start, so two equal dates are refused.
        return m_libelleAnnee.trimmed().isEmpty() || !m_dateDebut.isValid() || !m_dateFin.isValid()
                || m_dateFin <= m_dateDebut
            ? messageEtapeAnnee
            : QString();
    }
}

FormulaireNouvelleEcole::Corps FormulaireNouvelleEcole::corps() const
{
    Corps c;
    c.etablissement.insert(u"nom"_s, m_nom.trimmed());
    c.etablissement.insert(u"type"_s, typeEtablissementApi(typesEtablissement().at(m_typeIndex)));
    // A blank telephone leaves the key out instead of sending an empty string.
    const QString telephone = m_telephone.trimmed();
    if (!telephone.isEmpty())
        c.etablissement.insert(u"telephone"_s, telephone);
    c.etablissement.insert(u"devise"_s, devise);
    c.admin.insert(u"nom_complet"_s, m_nomAdmin.trimmed());
    c.admin.insert(u"email"_s, m_emailAdmin.trimmed());
    // Sent exactly as typed, unlike the other texts: messageEtape counts its spaces too, so
    // trimming here could send fewer characters than were checked.
    c.admin.insert(u"mot_de_passe"_s, m_motDePasse);
    c.annee.insert(u"libelle"_s, m_libelleAnnee.trimmed());
    c.annee.insert(u"date_debut"_s, dateDebutIso());
    c.annee.insert(u"date_fin"_s, dateFinIso());
    return c;
}

void FormulaireNouvelleEcole::continuer()
{
    if (m_ferme || m_occupe)
        return;
    const QString message = messageEtape(m_etape);
    // Set even when the message is empty, so passing a step also clears the error left by an
    // earlier attempt.
    _setErreur(message);
    if (!message.isEmpty())
        return;
    if (m_etape < derniere) {
        ++m_etape;
        emit etapeChanged();
        return;
    }
    // The task runs detached and m_etape stays on the last step, so the form is still there if
    // creation fails.
    velaro::lancerSansAttendre(_creer());
}

void FormulaireNouvelleEcole::retour()
{
    if (m_ferme || m_occupe || m_etape == 0)
        return;
    --m_etape;
    // The error belonged to the step being left and would mislead on the previous one.
    _setErreur({});
    emit etapeChanged();
}

void FormulaireNouvelleEcole::fermer()
{
    if (m_ferme)
        return;
    // The fields are cleared directly, not through the setters, so one saisieChanged covers them
    // all. The type and the dates are not text and keep their values.
    for (QString *champ : { &m_nom, &m_telephone, &m_nomAdmin, &m_emailAdmin, &m_motDePasse, &m_libelleAnnee })
        champ->clear();
    _oublierSaisies();
    emit saisieChanged();
    m_ferme = true;
}

void FormulaireNouvelleEcole::_effacerMotDePasse()
{
    // Clears without going through setMotDePasse, so it also works on a closed form; the other
    // inputs stay.
    if (m_motDePasse.isEmpty())
        return;
    m_motDePasse.clear();
    emit saisieChanged();
}

void FormulaireNouvelleEcole::_setOccupe(bool occupe)
{
    if (m_occupe == occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}

// Does not look at m_ferme, so a subclass resuming after a wait has to test estFerme() itself
// before reporting an error.
void FormulaireNouvelleEcole::_setErreur(const QString &erreur)
{
    if (m_erreur == erreur)
        return;
    m_erreur = erreur;
    emit erreurChanged();
}
