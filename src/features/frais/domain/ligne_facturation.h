/*
 * Holds a billing line as a plain value that C++ and QML can both read. C++ gets typed enums and
 * optionals; the properties translate them for QML, an enum to its wire spelling, an absent number
 * to null, an absent code or class list to an empty one. There are no setters: a filled line comes
 * from fromJson, and copyWith yields a changed copy while the source stays as it was.
 */
#pragma once

#include "features/frais/domain/type_frais.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A billing line of one school year, as the server sends it.
class LigneFacturation {
    // A gadget has properties but no signals, so QML sees a change only when it is handed another
    // value.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString anneeId READ anneeId)
    Q_PROPERTY(QString libelle READ libelle)
    Q_PROPERTY(QString code READ codeTexte)
    // Wire spellings: "INSCRIPTION"/"SCOLARITE"/"AUTRE", "ETABLISSEMENT"/"CLASSES", "AUCUNE"/"MENSUELLE".
    Q_PROPERTY(QString type READ typeWire)
    Q_PROPERTY(QString portee READ porteeWire)
    Q_PROPERTY(QString porteeLibelle READ porteeLibelle)
    Q_PROPERTY(bool differencieParClasse READ differencieParClasse)
    Q_PROPERTY(bool obligatoire READ obligatoire)
    Q_PROPERTY(QString recurrence READ recurrenceWire)
    Q_PROPERTY(bool mensuelle READ mensuelle)
    // null when absent.
    Q_PROPERTY(QVariant recurrenceJour READ recurrenceJourVariant)
    Q_PROPERTY(QVariant ordreImputation READ ordreImputationVariant)
    Q_PROPERTY(qint64 ordreAffichage READ ordreAffichage)
    Q_PROPERTY(bool actif READ actif)
    Q_PROPERTY(QStringList classeIds READ classeIdsListe)
    Q_PROPERTY(qint64 totalEcheances READ totalEcheances)
    Q_PROPERTY(QVariant montantTotalIndicatif READ montantTotalIndicatifVariant)

public:
    // Public because the metatype system has to be able to build an empty line before filling it.
    LigneFacturation() = default;

    // Raises JsonReadError on a missing required key or a key of another type than expected.
    static LigneFacturation fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    const QString &anneeId() const { return m_anneeId; }
    const QString &libelle() const { return m_libelle; }
    const std::optional<QString> &code() const { return m_code; }
    TypeFraisLigne type() const { return m_type; }
    PorteeFrais portee() const { return m_portee; }
    bool differencieParClasse() const { return m_differencieParClasse; }
    bool obligatoire() const { return m_obligatoire; }
    RecurrenceFrais recurrence() const { return m_recurrence; }
    const std::optional<qint64> &recurrenceJour() const { return m_recurrenceJour; }
    const std::optional<qint64> &ordreImputation() const { return m_ordreImputation; }
    qint64 ordreAffichage() const { return m_ordreAffichage; }
    bool actif() const { return m_actif; }
    // nullopt when the server gave no list, which differs from a list with nothing in it; the QML
    // property classeIds shows both as empty.
    const std::optional<QStringList> &classeIds() const { return m_classeIds; }
    qint64 totalEcheances() const { return m_totalEcheances; }
    const std::optional<qint64> &montantTotalIndicatif() const { return m_montantTotalIndicatif; }

    QString typeWire() const { return TypeFraisWire::versWire(m_type); }
    QString porteeWire() const { return TypeFraisWire::versWire(m_portee); }
    QString porteeLibelle() const { return TypeFraisWire::libelle(m_portee); }
    QString recurrenceWire() const { return TypeFraisWire::versWire(m_recurrence); }
    bool mensuelle() const { return m_recurrence == RecurrenceFrais::mensuelle; }

    // The fields of one change; a field left empty means "keep the present value".
    struct Changements {
        std::optional<QString> libelle;
        std::optional<bool> obligatoire;
        std::optional<RecurrenceFrais> recurrence;
        // Two levels, because the value itself may be absent: the outer optional says whether to
        // change it, the inner one is the new value. Assigning a plain std::nullopt empties the
        // outer one and so changes nothing; clearing the day takes an outer optional that holds an
        // empty inner one.
        std::optional<std::optional<qint64>> recurrenceJour;
        std::optional<std::optional<qint64>> ordreImputation;
        std::optional<qint64> ordreAffichage;
        std::optional<bool> actif;
    };
    LigneFacturation copyWith(const Changements &changements) const;

    // Compares member by member, so a member added later takes part by itself. An absent class
    // list and an empty one make two lines unequal.
    bool operator==(const LigneFacturation &) const = default;

private:
    QString codeTexte() const { return m_code.value_or(QString()); }
    QStringList classeIdsListe() const { return m_classeIds.value_or(QStringList()); }
    // A QVariant holding nullptr reaches QML as null, whereas a default-built QVariant would
    // arrive there as undefined.
    static QVariant ouNull(const std::optional<qint64> &v)
    {
        return v ? QVariant::fromValue(*v) : QVariant::fromValue(nullptr);
    }
    QVariant recurrenceJourVariant() const { return ouNull(m_recurrenceJour); }
    QVariant ordreImputationVariant() const { return ouNull(m_ordreImputation); }
    QVariant montantTotalIndicatifVariant() const { return ouNull(m_montantTotalIndicatif); }

    QString m_id;
    QString m_anneeId;
    QString m_libelle;
    std::optional<QString> m_code;
    TypeFraisLigne m_type = TypeFrais::autre;
    PorteeFrais m_portee = PorteeFrais::etablissement;
    bool m_differencieParClasse = false;
    // This and the other initialisers are also what fromJson falls back to for an absent key.
    bool m_obligatoire = true;
    RecurrenceFrais m_recurrence = RecurrenceFrais::aucune;
    std::optional<qint64> m_recurrenceJour;
    std::optional<qint64> m_ordreImputation;
    qint64 m_ordreAffichage = 1;
    bool m_actif = true;
    std::optional<QStringList> m_classeIds;
    qint64 m_totalEcheances = 0;
    std::optional<qint64> m_montantTotalIndicatif;
};

// Lets a line travel inside a QVariant.
Q_DECLARE_METATYPE(LigneFacturation)
