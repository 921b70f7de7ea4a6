#pragma once

#include <QString>

// Label of a payment mode's wire code ("ESPECES" → "Espèces"); an unknown code reads as cash,
// as the client does when it reads the mode.
QString libelleModePaiement(const QString &wire);
