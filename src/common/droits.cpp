/*
 * Answers which roles may perform an action from one static table, built on first use and not
 * changed afterwards. Each row ties an action to its name and to the wire forms of the roles
 * allowed. The lookups don't search: they turn the enum value into a row number, so the enum and
 * the table must keep the same order.
 */
#include "common/droits.h"

#include "common/role_wire.h"

using namespace Qt::StringLiterals;

namespace droits {

const QStringList &rolesEtablissement()
{
    using namespace roleWire;
    // The table's lireAnnees row is filled from this list, so a role added here also gains that
    // right.
    static const QStringList liste { admin, gerant, secretaire, directeurEtudes, surveillant, enseignant };
    return liste;
}

const QList<Regle> &table()
{
    using namespace roleWire;
    using A = Action;
    // The manager runs classes, fees and staff but sees no money; the secretary collects money but
    // changes no class, fee or account; only the administrator cancels a payment.
    static const QList<Regle> regles {
        { A::lireEleves, u"lireEleves"_s, { admin, gerant, secretaire, directeurEtudes, surveillant } },
        { A::ecrireEleves, u"ecrireEleves"_s, { admin, secretaire } },
        { A::gererEffectifs, u"gererEffectifs"_s, { admin, gerant } },
        { A::lireClasses, u"lireClasses"_s, { admin, gerant, secretaire, directeurEtudes, surveillant } },
        { A::ecrireClasses, u"ecrireClasses"_s, { admin, gerant } },
        { A::lireAnnees, u"lireAnnees"_s, rolesEtablissement() },
        { A::ecrireAnnees, u"ecrireAnnees"_s, { admin, gerant } },
        { A::lireFrais, u"lireFrais"_s, { admin, gerant, secretaire } },
        { A::ecrireFrais, u"ecrireFrais"_s, { admin, gerant } },
        { A::voirFinance, u"voirFinance"_s, { admin, secretaire } },
        { A::encaisser, u"encaisser"_s, { admin, secretaire } },
        { A::annulerPaiement, u"annulerPaiement"_s, { admin } },
        { A::gererSouscriptions, u"gererSouscriptions"_s, { admin, secretaire } },
        { A::voirMontantsClasses, u"voirMontantsClasses"_s, { admin } },
        { A::lireRetards, u"lireRetards"_s, { admin, secretaire } },
        { A::exporterRapports, u"exporterRapports"_s, { admin, secretaire } },
        { A::lireAudit, u"lireAudit"_s, { admin, gerant } },
        { A::gererUtilisateurs, u"gererUtilisateurs"_s, { admin, gerant } },
        { A::modifierEtablissement, u"modifierEtablissement"_s, { admin, gerant } },
        { A::cloturerCaisse, u"cloturerCaisse"_s, { admin, secretaire } },
        { A::consulterClotures, u"consulterClotures"_s, { admin, gerant } },
        { A::gererPlateforme, u"gererPlateforme"_s, { superAdmin } },
    };
    return regles;
}

const QStringList &roles(Action action)
{
    // Row n must describe the action whose enum value is n: voirFinance is 9 and sits in the tenth
    // row. A row inserted elsewhere than in the enum would shift the rights of the actions after
    // it.
    return table().at(qsizetype(action)).roles;
}

bool autorise(const QString &roleWire, Action action)
{
    // The comparison is exact and case-sensitive; a role missing from the row is refused.
    return roles(action).contains(roleWire);
}

QString nom(Action action)
{
    return table().at(qsizetype(action)).nom;
}

} // namespace droits
