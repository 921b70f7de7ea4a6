#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One answer of the global search: a student or a receipt, with the route the server says opens it.
class ResultatRecherche {
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString titre MEMBER titre)
    Q_PROPERTY(QString sousTitre MEMBER sousTitre)
    Q_PROPERTY(QString chemin MEMBER chemin)
    Q_PROPERTY(bool estEleve READ estEleve)

public:
    static inline const QString typeEleve = QStringLiteral("ELEVE");

    QString type; // "ELEVE"; any other value is shown as a receipt
    QString titre;
    QString sousTitre;
    QString chemin;

    // Every key is a required text; "id" is checked but not kept.
    static ResultatRecherche fromJson(const QJsonObject &json);
    bool estEleve() const { return type == typeEleve; }
    bool operator==(const ResultatRecherche &) const = default;
};

Q_DECLARE_METATYPE(ResultatRecherche)
