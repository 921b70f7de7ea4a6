#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The tone of a status, message or figure, as QML's Ton.Neutre … Ton.Danger.
// Its colour is Theme.couleurTon(ton).
namespace TonNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(Ton)

enum Ton {
    Neutre,
    Primaire,
    Succes,
    Alerte,
    Danger,
};
Q_ENUM_NS(Ton)

} // namespace TonNs
