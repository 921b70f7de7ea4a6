#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The establishment types offered by the settings, platform and public registration forms.
enum class TypeEtablissementUi {
    primaire,
    college,
    lycee,
    universite,
    autre,
};

// In the forms' order.
const QList<TypeEtablissementUi> &typesEtablissement();
// "PRIMAIRE", …
QString typeEtablissementApi(TypeEtablissementUi type);
// "Primaire", "Collège", …
QString typeEtablissementLibelle(TypeEtablissementUi type);
// The first type whose API spelling equals the text exactly; autre when none does.
TypeEtablissementUi typeEtablissementFromApi(const QString &texte);
// The labels in the forms' order, for a drop-down; its index is the type's position.
QStringList libellesTypesEtablissement();
