/*
 * Derives the currency, name and contact of the current establishment from each session state
 * handed to appliquer(). Signals are emitted only for values that really changed, so bindings are
 * not re-evaluated for nothing.
 */
#include "features/auth/application/etat_session.h"

#include "features/auth/application/auth_state.h"
#include "features/auth/domain/etablissement.h"
#include "common/money_format.h"

EtatSession::EtatSession(QObject *parent)
    : QObject(parent)
    , m_devise(EtablissementContexte::deviseParDefaut)
{ }

QString EtatSession::formatMontant(qint64 montant) const
{
    return money_format::formatMontant(montant, m_devise);
}

void EtatSession::appliquer(const AuthState &state)
{
    // Starting from the defaults makes a state without a user or establishment reset everything
    // left by the previous session.
    QString devise = EtablissementContexte::deviseParDefaut;
    QString nom;
    m_telephone.clear();
    m_email.clear();
    if (state.user() && state.user()->etablissement()) {
        const EtablissementContexte &contexte = *state.user()->etablissement();
        // An empty currency in the context keeps the default, so formatMontant() never gets an
        // empty code from here.
        if (!contexte.devise().isEmpty())
            devise = contexte.devise();
        nom = contexte.nom();
        m_telephone = contexte.telephone().value_or(QString());
        m_email = contexte.email().value_or(QString());
    }
    if (devise != m_devise) {
        m_devise = devise;
        emit deviseChanged();
    }
    if (nom != m_nomEtablissement) {
        m_nomEtablissement = nom;
        emit nomEtablissementChanged();
    }
}
