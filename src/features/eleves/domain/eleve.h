/*
 * Holds a student and an enrolment as plain values that are read through const getters and changed
 * by making a copy. An Inscription points to its Eleve by id and does not contain it. Objects come
 * from fromJson or copyWith, and toJson gives back their wire form. Qt properties expose them to
 * code that works through the meta-object system, where absent texts appear as empty strings.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// A student, who exists once whatever the school year.
class Eleve {
    // Makes the properties below readable without QObject, so the type stays copyable. They have
    // no setter: a change goes through copyWith.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString matricule READ matriculeTexte)
    Q_PROPERTY(bool matriculeProvisoire READ matriculeProvisoire)
    Q_PROPERTY(QString nom READ nom)
    Q_PROPERTY(QString prenom READ prenom)
    Q_PROPERTY(QString nomComplet READ nomComplet)
    Q_PROPERTY(QString sexe READ sexeTexte)
    Q_PROPERTY(QString dateNaissance READ dateNaissanceTexte)
    Q_PROPERTY(QString photoUrl READ photoUrlTexte)
    Q_PROPERTY(QString parentNom READ parentNom)
    Q_PROPERTY(QString parentTelephone READ parentTelephone)
    Q_PROPERTY(QString parentLien READ parentLienTexte)

public:
    // A student number given on this device until the server's arrives.
    static inline const QString prefixeMatriculeProvisoire = QStringLiteral("TMP-");

    // Needed for the meta-type declared at the end, and used by fromJson as the object to fill.
    // Its id is empty, so it stands for no real student.
    Eleve() = default;

    // Raises JsonReadError on a missing or mistyped required key.
    static Eleve fromJson(const QJsonObject &json);
    // The record under its wire keys (optional values as null).
    QJsonObject toJson() const;

    const QString &id() const { return m_id; }
    // C++ callers get the optional itself and can tell an absent number from an empty one, which
    // the property of the same name cannot show.
    const std::optional<QString> &matricule() const { return m_matricule; }
    const QString &nom() const { return m_nom; }
    const QString &prenom() const { return m_prenom; }
    const std::optional<QString> &sexe() const { return m_sexe; }
    const std::optional<QString> &dateNaissance() const { return m_dateNaissance; }
    const std::optional<QString> &photoUrl() const { return m_photoUrl; }
    const QString &parentNom() const { return m_parentNom; }
    const QString &parentTelephone() const { return m_parentTelephone; }
    const std::optional<QString> &parentLien() const { return m_parentLien; }

    // First name, then surname, with one space that is there even if either is empty.
    QString nomComplet() const { return m_prenom + u' ' + m_nom; }
    // "TMP-12" is provisional; a student with no number at all is not.
    bool matriculeProvisoire() const
    {
        return m_matricule && m_matricule->startsWith(prefixeMatriculeProvisoire);
    }

    // Nullable fields take std::optional<std::optional<…>>: an inner nullopt sets them to null.
    struct Changements {
        // Three cases: outer nullopt keeps the number, an inner nullopt clears it, and a text
        // replaces it. Passing a plain std::nullopt therefore means no change.
        std::optional<std::optional<QString>> matricule;
        std::optional<QString> nom;
        std::optional<QString> prenom;
        std::optional<std::optional<QString>> sexe;
        std::optional<std::optional<QString>> dateNaissance;
        std::optional<std::optional<QString>> photoUrl;
        std::optional<QString> parentNom;
        std::optional<QString> parentTelephone;
        std::optional<std::optional<QString>> parentLien;
    };
    Eleve copyWith(const Changements &changements) const;

    // Compares every field, so two versions of the same student differ as soon as one value does,
    // and an absent value differs from an empty text.
    bool operator==(const Eleve &) const = default;

private:
    // These private readers serve the properties, which are declared as QString and so cannot
    // return an optional.
    QString matriculeTexte() const { return m_matricule.value_or(QString()); }
    QString sexeTexte() const { return m_sexe.value_or(QString()); }
    QString dateNaissanceTexte() const { return m_dateNaissance.value_or(QString()); }
    QString photoUrlTexte() const { return m_photoUrl.value_or(QString()); }
    QString parentLienTexte() const { return m_parentLien.value_or(QString()); }

    QString m_id;
    std::optional<QString> m_matricule;
    QString m_nom;
    QString m_prenom;
    std::optional<QString> m_sexe;
    std::optional<QString> m_dateNaissance;
    std::optional<QString> m_photoUrl;
    QString m_parentNom;
    QString m_parentTelephone;
    std::optional<QString> m_parentLien;
};

// A student's enrolment in one class for one school year.
class Inscription {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString eleveId READ eleveId)
    Q_PROPERTY(QString classeId READ classeId)
    Q_PROPERTY(QString anneeId READ anneeId)
    Q_PROPERTY(QString dateInscription READ dateInscription)
    Q_PROPERTY(QString statut READ statut)
    Q_PROPERTY(bool courante READ estCourante)

public:
    // The status that makes an enrolment current; the comparison is exact, including case.
    static inline const QString statutInscrit = QStringLiteral("INSCRIT");

    Inscription() = default;

    // Throws when a required key is missing or mistyped, as for a student.
    static Inscription fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    const QString &id() const { return m_id; }
    const QString &eleveId() const { return m_eleveId; }
    const QString &classeId() const { return m_classeId; }
    const QString &anneeId() const { return m_anneeId; }
    // Year-month-day.
    const QString &dateInscription() const { return m_dateInscription; }
    const QString &statut() const { return m_statut; }
    const std::optional<qint64> &numeroDossier() const { return m_numeroDossier; }
    const std::optional<QString> &modeAcces() const { return m_modeAcces; }

    // Any other status, including the empty one of a default object, counts as not current.
    bool estCourante() const { return m_statut == statutInscrit; }

    // Neither field may be null in an enrolment, so a single optional is enough: nullopt keeps the
    // value.
    struct Changements {
        std::optional<QString> classeId;
        std::optional<QString> statut;
    };
    Inscription copyWith(const Changements &changements) const;

    bool operator==(const Inscription &) const = default;

private:
    QString m_id;
    QString m_eleveId;
    QString m_classeId;
    QString m_anneeId;
    QString m_dateInscription;
    QString m_statut;
    // Not exposed as a property, like the access mode below; C++ code reads both through their
    // getters.
    std::optional<qint64> m_numeroDossier;
    std::optional<QString> m_modeAcces;
};

// Lets both types travel in a QVariant; it has to stay at global scope, after the complete class
// definitions.
Q_DECLARE_METATYPE(Eleve)
Q_DECLARE_METATYPE(Inscription)
