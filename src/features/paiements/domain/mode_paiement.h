#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ModePaiementNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ModePaiement)

// Means of payment, in the order offered to the cashier.
enum class ModePaiement { especes, mobileMoney, virement, cheque };
Q_ENUM_NS(ModePaiement)
} // namespace ModePaiementNs

using ModePaiement = ModePaiementNs::ModePaiement;

// "ESPECES", "MOBILE_MONEY", "VIREMENT", "CHEQUE".
QString modePaiementWire(ModePaiement mode);
// An unknown spelling reads as cash.
ModePaiement modePaiementFromWire(const QString &wire);
// "Espèces", "Mobile Money", "Virement", "Chèque".
QString modePaiementLibelle(ModePaiement mode);
