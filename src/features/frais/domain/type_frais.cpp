/*
 * Translates the fee enums to and from the server's spellings. Reading does not fail: a text it
 * does not know falls back to a default enumerator. A round trip can therefore lose the original
 * text, since an unknown type such as "CANTINE" reads as `autre` and is written back as "AUTRE".
 */
#include "features/frais/domain/type_frais.h"

using namespace Qt::StringLiterals;

namespace TypeFraisWire {

QString versWire(TypeFrais type)
{
    // Without a default branch the compiler can warn when an enumerator is added and not handled
    // here.
    switch (type) {
    case TypeFrais::inscription:
        return u"INSCRIPTION"_s;
    case TypeFrais::scolarite:
        return u"SCOLARITE"_s;
    case TypeFrais::autre:
        break;
    }
    return u"AUTRE"_s;
}

TypeFrais depuisWire(const std::optional<QString> &wire)
{
    // An empty optional compares unequal to any text, so absence needs no test of its own.
    if (wire == u"INSCRIPTION"_s)
        return TypeFrais::inscription;
    if (wire == u"SCOLARITE"_s)
        return TypeFrais::scolarite;
    return TypeFrais::autre;
}

int position(TypeFrais type)
{
    return static_cast<int>(type);
}

QString versWire(PorteeFrais portee)
{
    return portee == PorteeFrais::classes ? u"CLASSES"_s : u"ETABLISSEMENT"_s;
}

PorteeFrais porteeDepuisWire(const std::optional<QString> &wire)
{
    return wire == u"CLASSES"_s ? PorteeFrais::classes : PorteeFrais::etablissement;
}

QString libelle(PorteeFrais portee)
{
    return portee == PorteeFrais::classes ? u"Classes ciblées"_s : u"Tout l’établissement"_s;
}

QString versWire(RecurrenceFrais recurrence)
{
    return recurrence == RecurrenceFrais::mensuelle ? u"MENSUELLE"_s : u"AUCUNE"_s;
}

RecurrenceFrais recurrenceDepuisWire(const std::optional<QString> &wire)
{
    return wire == u"MENSUELLE"_s ? RecurrenceFrais::mensuelle : RecurrenceFrais::aucune;
}

} // namespace TypeFraisWire
