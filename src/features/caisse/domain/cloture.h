#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One line of a till period: a payment collected in it, or (a negative amount) a cancellation made in
// it, of a payment of this period or of an earlier, closed one.
struct LigneCaisse {
    QString paiementId;
    QString numeroRecu;
    QDateTime instant; // when collected, or when cancelled for a cancellation line
    QString eleve;
    QString classe;
    QString mode; // wire form
    qint64 montant = 0; // a cancellation's may come negative: shown negative either way
    std::optional<QString> reference;
    std::optional<QString> motif; // a cancellation's reason

    static LigneCaisse fromJson(const QJsonObject &json);
    bool operator==(const LigneCaisse &) const = default;
};

// The amount of each payment mode (wire form → amount), in the modes' order when shown.
using TotauxParMode = QMap<QString, qint64>;

// The signed-in cashier's open period, as the server sees it now.
struct PeriodeOuverte {
    std::optional<QDateTime> debut; // nothing when the cashier has not collected yet
    QList<LigneCaisse> paiements;
    QList<LigneCaisse> annulations;
    TotauxParMode totauxParMode;
    qint64 attenduEspeces = 0;

    static PeriodeOuverte fromJson(const QJsonObject &json);
};

// A recorded closing: never changed afterwards.
struct Cloture {
    QString id;
    QString numero;
    QDateTime debut; // invalid when the server gives none
    QDateTime fin;
    QString utilisateurId; // "" when the server gives none
    QString utilisateurNom; // the cashier's name as recorded; "" when the server does not give it
    qint64 attenduEspeces = 0;
    qint64 especesComptees = 0;
    qint64 ecart = 0;
    TotauxParMode totauxParMode;
    QStringList paiementIds;
    QMap<qint64, qint64> detailEspeces; // denomination → pieces; empty when counted as one amount
    QString commentaire;
    // The lines, when the answer carries them (a closing read back for its report).
    std::optional<QList<LigneCaisse>> paiements;
    std::optional<QList<LigneCaisse>> annulations;

    static Cloture fromJson(const QJsonObject &json);
};
