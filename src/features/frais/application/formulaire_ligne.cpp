/*
 * Keeps what the user typed for one new line and derives the error messages, the button text and
 * the numeric values from it on demand, without storing them. Setters, cocher and setOccupe signal
 * real changes only, so a binding that writes the same value back goes no further. valider
 * switches the checks on, and setLigneCreee silences them by giving the form an id.
 */
#include "features/frais/application/formulaire_ligne.h"

#include "features/frais/application/regles_frais.h"

using namespace Qt::StringLiterals;

FormulaireLigne::FormulaireLigne(QObject *parent)
    : QObject(parent)
{ }

void FormulaireLigne::setLibelle(const QString &v)
{
    if (v == m_libelle)
        return;
    m_libelle = v;
    emit saisieChanged();
}

void FormulaireLigne::setClassesCiblees(bool v)
{
    if (v == m_classesCiblees)
        return;
    // The ticked classes survive a change of scope, so switching back finds them again; a reader
    // of classesCochees must look at classesCiblees too.
    m_classesCiblees = v;
    emit saisieChanged();
}

void FormulaireLigne::setMontant(const QString &v)
{
    if (v == m_montant)
        return;
    m_montant = v;
    emit saisieChanged();
}

void FormulaireLigne::setDateLimite(const QString &v)
{
    if (v == m_dateLimite)
        return;
    m_dateLimite = v;
    emit saisieChanged();
}

void FormulaireLigne::setObligatoire(bool v)
{
    if (v == m_obligatoire)
        return;
    m_obligatoire = v;
    emit saisieChanged();
}

void FormulaireLigne::setOrdre(const QString &v)
{
    if (v == m_ordre)
        return;
    m_ordre = v;
    emit saisieChanged();
}

QString FormulaireLigne::erreurLibelle() const
{
    // A label of spaces counts as empty, since the trimmed text is tested.
    return m_verifie && m_ligneCreeeId.isEmpty() && libelleNettoye().isEmpty() ? u"Indiquez un libellé."_s
                                                                               : QString();
}

QString FormulaireLigne::erreurClasses() const
{
    return m_verifie && m_ligneCreeeId.isEmpty() && m_classesCiblees && m_classesCochees.isEmpty()
        ? u"Choisissez au moins une classe."_s
        : QString();
}

QString FormulaireLigne::libelleBouton() const
{
    return m_ligneCreeeId.isEmpty() ? u"Créer"_s : u"Ajouter l’échéance"_s;
}

void FormulaireLigne::cocher(const QString &classeId, bool coche)
{
    // Keeps a class from being listed twice, which a repeated tick would otherwise cause.
    if (coche == m_classesCochees.contains(classeId))
        return;
    if (coche)
        m_classesCochees.append(classeId);
    else
        m_classesCochees.removeAll(classeId);
    emit saisieChanged();
}

bool FormulaireLigne::valider()
{
    if (!m_verifie) {
        // Set before the messages are read, as both stay empty until then. It is not reset, so
        // later typing updates the messages live.
        m_verifie = true;
        emit saisieChanged();
    }
    return erreurLibelle().isEmpty() && erreurClasses().isEmpty();
}

std::optional<qint64> FormulaireLigne::montantUniforme() const
{
    return ReglesFrais::lireMontant(m_montant);
}

qint64 FormulaireLigne::ordreValeur() const
{
    // "" and "abc" give 10, but a readable "0" or "-3" is kept.
    return ReglesFrais::lireEntier(m_ordre).value_or(10);
}

void FormulaireLigne::setLigneCreee(const QString &id, const QString &libelle)
{
    m_ligneCreeeId = id;
    m_ligneCreeeLibelle = libelle;
    emit ligneCreeeChanged();
    // The error messages depend on the id too but are notified by saisieChanged, so both signals
    // are needed.
    emit saisieChanged();
}

void FormulaireLigne::setOccupe(bool occupe)
{
    if (occupe == m_occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}
