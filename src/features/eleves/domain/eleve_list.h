/*
 * Describes one page of students as values shared by C++ and QML. An EleveListResult owns its
 * EleveListItem rows together with the paging figures, and both types are compared field by field.
 * Optional texts exist in two forms: the public getters keep null, while the private "Texte"
 * getters behind the properties turn it into an empty string. There are no setters: a row is
 * changed with copyWith, then put into a new page with copyWithItems.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <optional>

// One row of a student list.
class EleveListItem {
    // Since QML reads an absent enrolment id as an empty string, inscrit is the property that
    // tells whether there is one.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString matricule READ matriculeTexte)
    Q_PROPERTY(QString nom READ nom)
    Q_PROPERTY(QString prenom READ prenom)
    Q_PROPERTY(QString nomComplet READ nomComplet)
    Q_PROPERTY(QString parentNom READ parentNom)
    Q_PROPERTY(QString parentTelephone READ parentTelephone)
    Q_PROPERTY(QString classeId READ classeIdTexte)
    Q_PROPERTY(QString classeNom READ classeNomTexte)
    Q_PROPERTY(QString inscriptionId READ inscriptionIdTexte)
    Q_PROPERTY(bool inscrit READ aInscription)
    Q_PROPERTY(qint64 totalDu READ totalDu)
    Q_PROPERTY(qint64 totalPaye READ totalPaye)
    Q_PROPERTY(qint64 resteAPayer READ resteAPayer)
    Q_PROPERTY(qint64 tropPercu READ tropPercu)
    Q_PROPERTY(bool fraisInscriptionPayes READ fraisInscriptionPayes)

public:
    // Every field, for rows assembled on this device.
    struct Champs {
        // Text fields left unset stay empty and the amounts start at 0, so a caller names only
        // what it knows. A field added here must also be moved across in the constructor.
        QString id;
        std::optional<QString> matricule;
        QString nom;
        QString prenom;
        QString parentNom;
        QString parentTelephone;
        std::optional<QString> classeId;
        std::optional<QString> classeNom;
        std::optional<QString> inscriptionId;
        qint64 totalDu = 0;
        qint64 totalPaye = 0;
        qint64 resteAPayer = 0;
        qint64 tropPercu = 0;
        bool fraisInscriptionPayes = false;
    };

    EleveListItem() = default;
    // explicit prevents a Champs from turning into a row silently.
    explicit EleveListItem(Champs champs);
    static EleveListItem fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    const QString &id() const { return m_id; }
    const std::optional<QString> &matricule() const { return m_matricule; }
    const QString &nom() const { return m_nom; }
    const QString &prenom() const { return m_prenom; }
    // Built on each call, given name first: prenom "A" and nom "B" give "A B". The space is
    // inserted whatever the two parts contain.
    QString nomComplet() const { return m_prenom + u' ' + m_nom; }
    const QString &parentNom() const { return m_parentNom; }
    const QString &parentTelephone() const { return m_parentTelephone; }
    const std::optional<QString> &classeId() const { return m_classeId; }
    const std::optional<QString> &classeNom() const { return m_classeNom; }
    // Null for a student without enrolment.
    const std::optional<QString> &inscriptionId() const { return m_inscriptionId; }
    // Tests presence and not content: an id that is present but empty still counts as an
    // enrolment.
    bool aInscription() const { return m_inscriptionId.has_value(); }
    qint64 totalDu() const { return m_totalDu; }
    qint64 totalPaye() const { return m_totalPaye; }
    qint64 resteAPayer() const { return m_resteAPayer; }
    qint64 tropPercu() const { return m_tropPercu; }
    bool fraisInscriptionPayes() const { return m_fraisInscriptionPayes; }

    // Lists what may change in an existing row. The id, the parent's contact, the class and
    // enrolment ids and totalDu are left out, so copyWith carries them over untouched.
    struct Changements {
        // The double optional separates "leave as is" (outer empty) from "set to null" (outer
        // present, inner empty); nom needs one level only because it is never null.
        std::optional<std::optional<QString>> matricule;
        std::optional<QString> nom;
        std::optional<QString> prenom;
        std::optional<std::optional<QString>> classeNom;
        std::optional<qint64> totalPaye;
        std::optional<qint64> resteAPayer;
        std::optional<qint64> tropPercu;
        std::optional<bool> fraisInscriptionPayes;
    };
    EleveListItem copyWith(const Changements &changements) const;

    bool operator==(const EleveListItem &) const = default;

private:
    // From QML, a null value and an empty text look the same through these four getters.
    QString matriculeTexte() const { return m_matricule.value_or(QString()); }
    QString classeIdTexte() const { return m_classeId.value_or(QString()); }
    QString classeNomTexte() const { return m_classeNom.value_or(QString()); }
    QString inscriptionIdTexte() const { return m_inscriptionId.value_or(QString()); }

    QString m_id;
    std::optional<QString> m_matricule;
    QString m_nom;
    QString m_prenom;
    QString m_parentNom;
    QString m_parentTelephone;
    std::optional<QString> m_classeId;
    std::optional<QString> m_classeNom;
    std::optional<QString> m_inscriptionId;
    qint64 m_totalDu = 0;
    qint64 m_totalPaye = 0;
    qint64 m_resteAPayer = 0;
    qint64 m_tropPercu = 0;
    bool m_fraisInscriptionPayes = false;
};

// One page of a student list.
class EleveListResult {
    Q_GADGET
    // EleveListItem values.
    Q_PROPERTY(QVariantList items READ itemsVariant)
    Q_PROPERTY(int total READ total)
    Q_PROPERTY(int page READ page)
    Q_PROPERTY(int pageSize READ pageSize)

public:
    EleveListResult() = default;
    // The arguments are stored as given; no check ties total to the number of items, since total
    // may count students beyond this page.
    EleveListResult(QList<EleveListItem> items, int total, int page, int pageSize);
    static EleveListResult fromJson(const QJsonObject &json);

    // No items, total 0, page 1, page size 20.
    static EleveListResult vide();

    const QList<EleveListItem> &items() const { return m_items; }
    int total() const { return m_total; }
    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }

    // Taken by value so that a caller can move a freshly edited list in.
    EleveListResult copyWithItems(QList<EleveListItem> items) const;

    bool operator==(const EleveListResult &) const = default;

private:
    QVariantList itemsVariant() const;

    QList<EleveListItem> m_items;
    // A default page is the empty first page; the 1 and the 20 also appear in vide() and must
    // change together.
    int m_total = 0;
    int m_page = 1;
    int m_pageSize = 20;
};

Q_DECLARE_METATYPE(EleveListItem)
Q_DECLARE_METATYPE(EleveListResult)
