#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <optional>

// One student in arrears: what is overdue and not paid on the server's date, with the parent to reach.
class RetardListItem {
    Q_GADGET
    Q_PROPERTY(QString eleveId MEMBER eleveId)
    Q_PROPERTY(QString inscriptionId MEMBER inscriptionId)
    Q_PROPERTY(QString nom MEMBER nom)
    Q_PROPERTY(QString classe MEMBER classe)
    Q_PROPERTY(qint64 reste MEMBER reste)
    Q_PROPERTY(QString parentNom MEMBER parentNom)
    Q_PROPERTY(QString parentTel MEMBER parentTel)
    // Empty when the student has none.
    Q_PROPERTY(QString matricule READ matriculeTexte)

public:
    QString eleveId;
    QString inscriptionId;
    QString nom;
    QString classe;
    qint64 reste = 0;
    QString parentNom;
    QString parentTel;
    std::optional<QString> matricule;

    static RetardListItem fromJson(const QJsonObject &json);
    bool operator==(const RetardListItem &) const = default;

private:
    QString matriculeTexte() const { return matricule.value_or(QString()); }
};

// One page of the arrears list.
class RetardListResult {
    Q_GADGET
    Q_PROPERTY(QVariantList items READ itemsListe)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(int page MEMBER page)
    Q_PROPERTY(int pageSize MEMBER pageSize)

public:
    QList<RetardListItem> items;
    qint64 total = 0;
    int page = 1;
    int pageSize = 20;

    // Fails as a whole (JsonReadError) on a required key missing or of another type in any row.
    static RetardListResult fromJson(const QJsonObject &json);
    bool operator==(const RetardListResult &) const = default;

private:
    QVariantList itemsListe() const;
};

// Every row of a filter, as far as the reading went: `incomplet` when it stopped at the last page
// it may read while the server counted more rows.
struct RetardsTous {
    QList<RetardListItem> items;
    qint64 total = 0;
    bool incomplet = false;
};

Q_DECLARE_METATYPE(RetardListItem)
Q_DECLARE_METATYPE(RetardListResult)
