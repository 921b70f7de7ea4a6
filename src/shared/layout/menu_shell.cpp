/*
 * Holds the side bar's entries and derives from them what a role sees, which entry is active and
 * what title the current path gets. The table is built once; visibles filters it by role and
 * titreCourant searches that filtered list, so an entry hidden from the role never supplies the
 * title. MenuShellQml forwards to these functions and wraps the entries for QML.
 */
#include "shared/layout/menu_shell.h"

#include "common/droits.h"
#include "common/role_wire.h"

using namespace Qt::StringLiterals;

const QList<ElementMenu> &MenuShell::table()
{
    // Each section is shown to the roles that may open it (the rights table); the home is for all.
    using A = droits::Action;
    static const QStringList tous = QStringList { roleWire::superAdmin } + droits::rolesEtablissement();
    // Order matters beyond display, since titreCourant takes the first match. No route here is a
    // prefix of another; a new "/frais-divers" placed after "/frais" would be titled "Frais".
    static const QList<ElementMenu> menu {
        { u"/dashboard"_s, u"home"_s, u"home"_s, u"Accueil"_s, tous },
        { u"/eleves"_s, u"groups"_s, u"groups"_s, u"Classes & Élèves"_s, droits::roles(A::lireEleves) },
        { u"/classes"_s, u"school"_s, u"school"_s, u"Tarifs"_s, droits::roles(A::ecrireClasses) },
        { u"/frais"_s, u"receipt_long"_s, u"receipt_long"_s, u"Frais"_s, droits::roles(A::ecrireFrais) },
        { u"/retards"_s, u"warning_amber"_s, u"warning"_s, u"Retards"_s, droits::roles(A::lireRetards) },
        { u"/caisse"_s, u"point_of_sale"_s, u"point_of_sale"_s, u"Clôture de caisse"_s,
            droits::roles(A::cloturerCaisse) },
        { u"/clotures"_s, u"fact_check"_s, u"fact_check"_s, u"Clôtures"_s, droits::roles(A::consulterClotures) },
        { u"/rapports"_s, u"download"_s, u"download"_s, u"Rapports"_s, droits::roles(A::exporterRapports) },
        { u"/utilisateurs"_s, u"manage_accounts"_s, u"manage_accounts"_s, u"Utilisateurs"_s,
            droits::roles(A::gererUtilisateurs) },
        { u"/parametres"_s, u"settings"_s, u"settings"_s, u"Paramètres"_s,
            droits::roles(A::modifierEtablissement) },
        { u"/audit"_s, u"history"_s, u"history"_s, u"Audit"_s, droits::roles(A::lireAudit) },
    };
    return menu;
}

MenuShell::Disposition MenuShell::disposition(qreal largeur)
{
    // Each limit belongs to the wider layout: 899 is Etroite, 900 and 1199 are Compacte, 1200 is
    // Pleine.
    if (largeur < largeurLarge)
        return Disposition::Etroite;
    return largeur < largeurPleine ? Disposition::Compacte : Disposition::Pleine;
}

QList<ElementMenu> MenuShell::visibles(const QString &role)
{
    if (role.isEmpty())
        return table();
    QList<ElementMenu> entrees;
    for (const ElementMenu &element : table()) {
        // The wire form must match exactly, letter case included. A non-empty role found in no
        // entry gives an empty list, and so the title "VELARO".
        if (element.roles.contains(role))
            entrees.append(element);
    }
    return entrees;
}

bool MenuShell::estActive(const ElementMenu &element, const QString &chemin)
{
    // The prefix test keeps an entry active on its sub-pages: "/eleves/12" activates "/eleves". It
    // compares characters, not path segments.
    return chemin.startsWith(element.route);
}

QString MenuShell::titreCourant(const QString &chemin, const QString &role)
{
    for (const ElementMenu &element : visibles(role)) {
        if (estActive(element, chemin))
            return element.libelle;
    }
    return u"VELARO"_s;
}

bool MenuShell::peutChangerEtablissement(const QString &role, qsizetype nombreEtablissements)
{
    // With one establishment there is nothing to switch to: an admin gets false for 1 and true for
    // 2, another role false whatever the number.
    return role == roleWire::admin && nombreEtablissements > 1;
}

MenuShellQml::MenuShellQml(QObject *parent)
    : QObject(parent)
{ }

QVariantList MenuShellQml::entrees(const QString &role) const
{
    QVariantList liste;
    for (const ElementMenu &element : MenuShell::visibles(role))
        liste.append(QVariant::fromValue(element));
    return liste;
}

bool MenuShellQml::estActive(const QString &route, const QString &chemin) const
{
    // The test reads the route alone, so the other fields stay empty; they would have to be filled
    // if MenuShell::estActive came to use them.
    return MenuShell::estActive(ElementMenu { route, {}, {}, {}, {} }, chemin);
}

QString MenuShellQml::titreCourant(const QString &chemin, const QString &role) const
{
    return MenuShell::titreCourant(chemin, role);
}

bool MenuShellQml::peutChangerEtablissement(const QString &role, int nombreEtablissements) const
{
    return MenuShell::peutChangerEtablissement(role, nombreEtablissements);
}
