#pragma once

#include <QString>

// French label of a fee type's wire code: "INSCRIPTION" → "Frais d’inscription", "SCOLARITE" →
// "Scolarité", anything else "Autres frais".
QString libelleTypeFrais(const QString &typeWire);

// A billing line's name as people read it: the lines a class's fee scale creates are named after
// their type's wire word ("SCOLARITE", "AUTRES FRAIS", with " (classes 2)" when the name was taken);
// those read as the type's label, any other name as it stands.
QString libelleLigneFacturation(const QString &libelle, const QString &typeWire);

// "Ligne — échéance" for one allocation, or only one of the two when one already says the other
// ("Frais d’inscription" for the instalment "Inscription" of the enrolment line).
QString libelleImputation(const QString &ligne, const QString &echeance);
