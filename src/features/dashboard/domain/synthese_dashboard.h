/*
 * Holds the dashboard synthesis as plain values that C++ code compares and copies and QML reads
 * through gadget properties. SyntheseDashboard is the root and owns the year, the guidance and the
 * three lists of rows; each type has a fromJson that builds it from its own JSON object. Where C++
 * keeps a std::optional, a private getter translates it for QML: text becomes an empty string, a
 * figure becomes null. Fields are public and nothing guards them, so a function may take a copy
 * and blank what a role must not see.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The active school year, as the synthesis names it.
class AnneeResume {
    // A gadget is a value without identity or signals: QML reads a copy, and a later change to the
    // C++ record is not notified to it.
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(QString dateDebut MEMBER dateDebut)
    Q_PROPERTY(QString dateFin MEMBER dateFin)

public:
    QString id;
    QString libelle;
    // Both dates are kept as the server's text; nothing here parses them or checks their order.
    QString dateDebut;
    QString dateFin;

    static AnneeResume fromJson(const QJsonObject &json);
    // Compares member by member, so a field added to the class takes part in equality without
    // further work.
    bool operator==(const AnneeResume &) const = default;
};

// The banner's message and its call to action, both decided by the server.
class Guidance {
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool aAction READ aAction)
    Q_PROPERTY(QString ctaPath READ ctaPathTexte)
    Q_PROPERTY(QString ctaLabel READ ctaLabelTexte)

public:
    QString code;
    QString message;
    // Path and label may each be missing on their own, so test aAction() before using them as a
    // pair.
    std::optional<QString> ctaPath;
    std::optional<QString> ctaLabel;

    static Guidance fromJson(const QJsonObject &json);
    // A button needs both a destination and a caption: a path without a label gives false, and so
    // does a label without a path. An empty string that is present still counts as present.
    bool aAction() const { return ctaPath.has_value() && ctaLabel.has_value(); }
    bool operator==(const Guidance &) const = default;

private:
    // Absent and empty text look the same to QML through this getter and the next; aAction is what
    // tells them apart.
    QString ctaPathTexte() const { return ctaPath.value_or(QString()); }
    QString ctaLabelTexte() const { return ctaLabel.value_or(QString()); }
};

// One to-do entry.
class ActionItem {
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(QString path MEMBER path)

public:
    QString type;
    QString label;
    qint64 count = 0;
    QString path;

    static ActionItem fromJson(const QJsonObject &json);
    bool operator==(const ActionItem &) const = default;
};

// One of the largest arrears.
class TopRetard {
    Q_GADGET
    Q_PROPERTY(QString eleveId MEMBER eleveId)
    Q_PROPERTY(QString nom MEMBER nom)
    Q_PROPERTY(QString classe MEMBER classe)
    Q_PROPERTY(qint64 reste MEMBER reste)
    Q_PROPERTY(QString parentTel MEMBER parentTel)

public:
    QString eleveId;
    QString nom;
    QString classe;
    // A bare 64-bit number without currency; the text to show is made for the view, which is given
    // the currency.
    qint64 reste = 0;
    QString parentTel;

    static TopRetard fromJson(const QJsonObject &json);
    bool operator==(const TopRetard &) const = default;
};

// One recent payment.
class PaiementRecent {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString eleveNom MEMBER eleveNom)
    Q_PROPERTY(qint64 montant MEMBER montant)
    Q_PROPERTY(QString numeroRecu MEMBER numeroRecu)
    Q_PROPERTY(QString date MEMBER date)

public:
    // This is the payment's id, the one to pass with numeroRecu when reopening a receipt.
    QString id;
    QString eleveNom;
    qint64 montant = 0;
    QString numeroRecu;
    // ISO-8601 date and time.
    QString date;

    static PaiementRecent fromJson(const QJsonObject &json);
    bool operator==(const PaiementRecent &) const = default;
};

// The dashboard's synthesis of the active year, computed by the server. A figure that may be null is
// absent here (std::nullopt, null in QML): the screen leaves its tile out.
class SyntheseDashboard {
    Q_GADGET
    Q_PROPERTY(AnneeResume annee MEMBER annee)
    Q_PROPERTY(qint64 nbInscrits MEMBER nbInscrits)
    Q_PROPERTY(qint64 nbClasses MEMBER nbClasses)
    Q_PROPERTY(qint64 nbClassesSansBareme MEMBER nbClassesSansBareme)
    Q_PROPERTY(QVariant inscriptionsPayees READ inscriptionsPayeesV)
    Q_PROPERTY(QVariant inscriptionsDues READ inscriptionsDuesV)
    Q_PROPERTY(QVariant encaisseJour READ encaisseJourV)
    Q_PROPERTY(QVariant encaisseSemaine READ encaisseSemaineV)
    Q_PROPERTY(QVariant encaisseMois READ encaisseMoisV)
    Q_PROPERTY(QVariant encaisseAnnee READ encaisseAnneeV)
    Q_PROPERTY(QVariant resteGlobal READ resteGlobalV)
    Q_PROPERTY(QVariant tauxRecouvrementPct READ tauxRecouvrementPctV)
    Q_PROPERTY(QVariant nbElevesEnRetard READ nbElevesEnRetardV)
    Q_PROPERTY(QVariant montantRetardTotal READ montantRetardTotalV)
    Q_PROPERTY(Guidance guidance MEMBER guidance)
    // Lists of the gadgets above, in the server's order.
    Q_PROPERTY(QVariantList aFaire READ aFaireListe)
    Q_PROPERTY(QVariantList derniersPaiements READ derniersPaiementsListe)
    Q_PROPERTY(QVariantList topRetards READ topRetardsListe)

public:
    AnneeResume annee;
    // These three counts are required in the JSON, so after fromJson a 0 here is the server's own
    // answer and not a missing value.
    qint64 nbInscrits = 0;
    qint64 nbClasses = 0;
    qint64 nbClassesSansBareme = 0;
    // From here to montantRetardTotal, std::nullopt means "not given", either because the server
    // sent null or because the figure was removed for the role. Use has_value(), not a comparison
    // with 0, to decide whether to show one.
    std::optional<qint64> inscriptionsPayees;
    std::optional<qint64> inscriptionsDues;
    std::optional<qint64> encaisseJour;
    std::optional<qint64> encaisseSemaine;
    std::optional<qint64> encaisseMois;
    std::optional<qint64> encaisseAnnee;
    std::optional<qint64> resteGlobal;
    std::optional<qint64> tauxRecouvrementPct;
    std::optional<qint64> nbElevesEnRetard;
    std::optional<qint64> montantRetardTotal;
    Guidance guidance;
    QList<ActionItem> aFaire;
    // An empty list here or in topRetards may mean that there is nothing to list or that the role
    // does not see money; the record does not say which.
    QList<PaiementRecent> derniersPaiements;
    QList<TopRetard> topRetards;

    // Fails as a whole (JsonReadError) on a required key missing or of another type, at any depth.
    static SyntheseDashboard fromJson(const QJsonObject &json);
    bool operator==(const SyntheseDashboard &) const = default;

private:
    // Wraps nullptr so that QML sees null; a default-built QVariant would show up as undefined,
    // and a test with === null would miss it. A figure of 0 gives 0, and no figure gives null.
    static QVariant ouNull(const std::optional<qint64> &v)
    {
        return v ? QVariant::fromValue(*v) : QVariant::fromValue(nullptr);
    }
    // QML receives these as JavaScript numbers, which are exact for integers up to 2^53.
    QVariant inscriptionsPayeesV() const { return ouNull(inscriptionsPayees); }
    QVariant inscriptionsDuesV() const { return ouNull(inscriptionsDues); }
    QVariant encaisseJourV() const { return ouNull(encaisseJour); }
    QVariant encaisseSemaineV() const { return ouNull(encaisseSemaine); }
    QVariant encaisseMoisV() const { return ouNull(encaisseMois); }
    QVariant encaisseAnneeV() const { return ouNull(encaisseAnnee); }
    QVariant resteGlobalV() const { return ouNull(resteGlobal); }
    QVariant tauxRecouvrementPctV() const { return ouNull(tauxRecouvrementPct); }
    QVariant nbElevesEnRetardV() const { return ouNull(nbElevesEnRetard); }
    QVariant montantRetardTotalV() const { return ouNull(montantRetardTotal); }
    // Each read builds a new list, so QML code that loops over one does better to keep it in a
    // variable first.
    QVariantList aFaireListe() const;
    QVariantList derniersPaiementsListe() const;
    QVariantList topRetardsListe() const;
};

// These types travel inside QVariant: DashboardProvider packs a synthesis with fromValue, and
// AccueilController::vue takes it out with value.
Q_DECLARE_METATYPE(AnneeResume)
Q_DECLARE_METATYPE(Guidance)
Q_DECLARE_METATYPE(ActionItem)
Q_DECLARE_METATYPE(TopRetard)
Q_DECLARE_METATYPE(PaiementRecent)
Q_DECLARE_METATYPE(SyntheseDashboard)
