#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Clock;
class ModeleInscriptionPublique;
class PublicInscriptionRepository;

// Etat.inscriptionPublique: makes the public registration screen's form, one per opening, so that
// coming back to the screen starts a fresh form.
class ControleurInscriptionPublique : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("features/inscription_publique/application/modele_inscription_publique.h")
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    ControleurInscriptionPublique(PublicInscriptionRepository &inscription, const Clock &clock,
        QObject *parent = nullptr);

    // Child of `proprietaire` (the screen), so that it lives exactly as long as the screen; its year
    // is proposed from today's date.
    Q_INVOKABLE ModeleInscriptionPublique *creer(QObject *proprietaire);

private:
    PublicInscriptionRepository &m_inscription;
    const Clock &m_clock;
};
