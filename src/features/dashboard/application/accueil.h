#pragma once

#include "features/auth/domain/user.h"
#include "features/auth/domain/user_role.h"
#include "features/dashboard/domain/synthese_dashboard.h"
#include "shared/components/ton.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QVariantList>

#include <optional>

// One key-figure tile of the dashboard: `ton` a TonNs::Ton (QML's Ton), `cible` the route the tile
// opens, "" for none.
class TuileAccueil {
    Q_GADGET
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(QString valeur MEMBER valeur)
    Q_PROPERTY(int ton MEMBER ton)
    Q_PROPERTY(QString icone MEMBER icone)
    Q_PROPERTY(QString cible MEMBER cible)

public:
    QString libelle;
    QString valeur;
    int ton = TonNs::Neutre;
    QString icone;
    QString cible;

    bool operator==(const TuileAccueil &) const = default;
};

// One row of the arrears or latest-payments card, with its texts ready to show.
class LigneAccueil {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString titre MEMBER titre)
    Q_PROPERTY(QString sousTitre MEMBER sousTitre)
    Q_PROPERTY(QString montant MEMBER montant)
    Q_PROPERTY(QString cible MEMBER cible)
    Q_PROPERTY(QString numeroRecu MEMBER numeroRecu)

public:
    // The payment's id (latest payments) or the student's id (arrears).
    QString id;
    QString titre;
    QString sousTitre;
    QString montant;
    // Route opened by the row, "" for none.
    QString cible;
    // Latest payments only.
    QString numeroRecu;

    bool operator==(const LigneAccueil &) const = default;
};

// Everything the dashboard shows of one synthesis, for one role and currency: sections that the
// role may not see are already empty.
class VueAccueil {
    Q_GADGET
    Q_PROPERTY(QString annee MEMBER annee)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool afficherCta MEMBER afficherCta)
    Q_PROPERTY(QString ctaPath MEMBER ctaPath)
    Q_PROPERTY(QString ctaLabel MEMBER ctaLabel)
    Q_PROPERTY(bool afficherRapports MEMBER afficherRapports)
    Q_PROPERTY(QVariantList aFaire READ aFaireListe)
    Q_PROPERTY(QVariantList tuiles READ tuilesListe)
    Q_PROPERTY(QVariantList retards READ retardsListe)
    Q_PROPERTY(QVariantList paiements READ paiementsListe)

public:
    // "Année " and the year's label.
    QString annee;
    QString message;
    bool afficherCta = false;
    QString ctaPath;
    QString ctaLabel;
    bool afficherRapports = false;
    QList<ActionItem> aFaire;
    QList<TuileAccueil> tuiles;
    QList<LigneAccueil> retards;
    QList<LigneAccueil> paiements;

    bool operator==(const VueAccueil &) const = default;

private:
    QVariantList aFaireListe() const;
    QVariantList tuilesListe() const;
    QVariantList retardsListe() const;
    QVariantList paiementsListe() const;
};

// The dashboard's rules: pure functions of their arguments.
namespace accueil {

// "Bonjour" before noon, "Bon après-midi" until 17:59, then "Bonsoir".
QString salutation(QTime heure);
// The closing that goes with the salutation: "Bonne journée" until 17:59, then "Bonne soirée".
QString formuleFin(QTime heure);
// The guidance message with its closing ("Bonne journée !", as the server writes it whatever the
// hour) made to agree with the hour; a message without a closing is left as it is.
QString accorderFormule(const QString &message, QTime heure);
// The salutation, ", " and the first word of the user's full name ("" with no user).
QString ligneSalutation(QTime heure, const std::optional<User> &user);

// Roles offered the "Rapports" button.
bool voitRapports(std::optional<UserRole> role);

// The synthesis as the role may see it: money figures null and the arrears and latest payments
// empty for a role that does not see money, whatever the server sent.
SyntheseDashboard pourRole(const SyntheseDashboard &synthese, std::optional<UserRole> role);

// The key-figure tiles, in their order, each left out when its figure is missing.
QList<TuileAccueil> tuiles(
    const SyntheseDashboard &synthese, std::optional<UserRole> role, const QString &devise);

// An ISO-8601 date or date-time as "dd/MM/yyyy": an instant with a zone ("Z" or an offset) is
// shown on its calendar day in `zone`; a text without a zone keeps its own day. "" when unreadable.
QString dateLocale(const QString &iso, const QTimeZone &zone);

VueAccueil vue(const SyntheseDashboard &synthese, std::optional<UserRole> role, const QString &devise,
    const QTimeZone &zone);

} // namespace accueil

Q_DECLARE_METATYPE(TuileAccueil)
Q_DECLARE_METATYPE(LigneAccueil)
Q_DECLARE_METATYPE(VueAccueil)
