/*
 * Makes registration form models for QML, passing each the shared repository and the date of the
 * moment it is made.
 */
#include "features/inscription_publique/application/controleur_inscription_publique.h"

#include "core/utils/clock.h"
#include "features/inscription_publique/application/modele_inscription_publique.h"

#include <QJSEngine>

ControleurInscriptionPublique::ControleurInscriptionPublique(
    PublicInscriptionRepository &inscription, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_inscription(inscription)
    , m_clock(clock)
{ }

ModeleInscriptionPublique *ControleurInscriptionPublique::creer(QObject *proprietaire)
{
    auto *modele = new ModeleInscriptionPublique(m_inscription, m_clock.now().date(), proprietaire);
    // The parent normally decides the lifetime; with a null `proprietaire`, this lets the
    // JavaScript collector free the model.
    QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
    return modele;
}
