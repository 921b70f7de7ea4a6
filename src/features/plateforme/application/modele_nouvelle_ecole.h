#pragma once

#include "features/plateforme/application/formulaire_nouvelle_ecole.h"

#include <QtQml/qqmlregistration.h>

class PlateformeRepository;

// The "Nouvelle école" wizard of the platform screen. A refusal keeps every input, the password
// included, so that the super administrator corrects and retries; the password is sent as typed.
class ModeleNouvelleEcole : public FormulaireNouvelleEcole {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Etat.plateforme.creerAssistant")

public:
    ModeleNouvelleEcole(PlateformeRepository &plateforme, QDate aujourdhui, QObject *parent = nullptr);

signals:
    // The school was made; the message bar's text: "<nom> créée. Admin <email> · année <libellé>."
    void cree(const QString &message);

private:
    QCoro::Task<> _creer() override;

    PlateformeRepository &m_plateforme;
};
