/*
 * Holds the typed values of one recurrence dialog as text and leaves their reading and checking to
 * ReglesFrais. Choosing a line fills the day, initialiserPeriode fills the dates, and verifier
 * turns the first refusal into the error line. Each property group has its own signal, sent after
 * the fields are updated.
 */
#include "features/frais/application/modele_recurrence.h"

#include "features/frais/application/regles_frais.h"

using namespace Qt::StringLiterals;

ModeleRecurrence::ModeleRecurrence(QObject *parent)
    : QObject(parent)
{ }

void ModeleRecurrence::setLigne(const QVariant &ligne)
{
    // A variant that holds no LigneFacturation gives a default-constructed line.
    m_ligne = ligne.value<LigneFacturation>();
    // Replaces a day already typed; a line without a recurrence day starts at 5.
    m_jour = m_ligne.recurrenceJour() ? QString::number(*m_ligne.recurrenceJour()) : u"5"_s;
    emit ligneChanged();
    emit saisieChanged();
}

void ModeleRecurrence::setLigneFacturation(const LigneFacturation &ligne)
{
    // Unlike setLigne, leaves m_jour alone, so the day the user typed survives when the line is
    // updated between two attempts.
    m_ligne = ligne;
    emit ligneChanged();
}

QString ModeleRecurrence::titre() const
{
    return u"Récurrence — "_s + m_ligne.libelle();
}

void ModeleRecurrence::setMontant(const QString &v)
{
    if (v == m_montant)
        return;
    m_montant = v;
    emit saisieChanged();
}

void ModeleRecurrence::setJour(const QString &v)
{
    if (v == m_jour)
        return;
    m_jour = v;
    emit saisieChanged();
}

void ModeleRecurrence::setDebut(const QString &v)
{
    if (v == m_debut)
        return;
    m_debut = v;
    emit saisieChanged();
}

void ModeleRecurrence::setFin(const QString &v)
{
    if (v == m_fin)
        return;
    m_fin = v;
    emit saisieChanged();
}

void ModeleRecurrence::initialiserPeriode(const QString &aujourdhui)
{
    const QDate jour = ReglesFrais::lireDate(aujourdhui);
    // An unreadable date leaves the current period as it is.
    if (!jour.isValid())
        return;
    m_debut = ReglesFrais::debutRecurrenceInitial(jour).toString(Qt::ISODate);
    m_fin = ReglesFrais::finRecurrenceInitiale(jour).toString(Qt::ISODate);
    emit saisieChanged();
}

bool ModeleRecurrence::verifier()
{
    // An accepted form yields "", which also clears the refusal of an earlier attempt.
    setErreur(ReglesFrais::verifierRecurrence(m_montant, m_jour, m_debut, m_fin));
    return m_erreur.isEmpty();
}

void ModeleRecurrence::setErreur(const QString &erreur)
{
    if (erreur == m_erreur)
        return;
    m_erreur = erreur;
    emit erreurChanged();
}

void ModeleRecurrence::setOccupe(bool occupe)
{
    if (occupe == m_occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}
