/*
 * Converts establishment types to and from their API spelling and label. The link is positional: a
 * type's index in typesEtablissement() selects the entry of etablissementWire::types(), so both
 * lists must keep the same order.
 */
#include "features/parametres/domain/type_etablissement.h"

#include "common/etablissement_wire.h"

const QList<TypeEtablissementUi> &typesEtablissement()
{
    static const QList<TypeEtablissementUi> types { TypeEtablissementUi::primaire, TypeEtablissementUi::college,
        TypeEtablissementUi::lycee, TypeEtablissementUi::universite, TypeEtablissementUi::autre };
    return types;
}

QString typeEtablissementApi(TypeEtablissementUi type)
{
    // indexOf gives -1 for a type absent from typesEtablissement(), which at() does not accept; a
    // new enumerator therefore needs an entry in both lists.
    return etablissementWire::types().at(typesEtablissement().indexOf(type)).wire;
}

QString typeEtablissementLibelle(TypeEtablissementUi type)
{
    return etablissementWire::types().at(typesEtablissement().indexOf(type)).libelle;
}

TypeEtablissementUi typeEtablissementFromApi(const QString &texte)
{
    for (TypeEtablissementUi type : typesEtablissement()) {
        if (typeEtablissementApi(type) == texte)
            return type;
    }
    return TypeEtablissementUi::autre;
}

QStringList libellesTypesEtablissement()
{
    QStringList out;
    for (TypeEtablissementUi type : typesEtablissement())
        out.append(typeEtablissementLibelle(type));
    return out;
}
