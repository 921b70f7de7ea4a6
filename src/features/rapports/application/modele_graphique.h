#pragma once

#include "features/rapports/domain/graphiques.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What one chart shows, for QML to lay out: the bars of each series (already divided for the axis),
// the table beside it with every figure written out, and the text that stands for the chart.
class ModeleGraphique : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString titre READ titre NOTIFY changed)
    Q_PROPERTY(QStringList categories READ categories NOTIFY changed)
    // [{ nom, valeurs: [number] }], values in axis units (0 where there is nothing to show).
    Q_PROPERTY(QVariantList series READ series NOTIFY changed)
    Q_PROPERTY(int nombreSeries READ nombreSeries NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(QString titreAxe READ titreAxe NOTIFY changed)
    // The table: headings, then one row of texts per category.
    Q_PROPERTY(QStringList entetes READ entetes NOTIFY changed)
    Q_PROPERTY(QVariantList lignes READ lignes NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString nomFichier READ nomFichier NOTIFY changed)
    Q_PROPERTY(bool vide READ vide NOTIFY changed)

public:
    explicit ModeleGraphique(QObject *parent = nullptr);

    void definir(const DonneesGraphique &donnees);
    const DonneesGraphique &donnees() const { return m_donnees; }

    QString titre() const { return m_donnees.titre; }
    QStringList categories() const { return m_donnees.categories; }
    QVariantList series() const;
    int nombreSeries() const { return int(m_donnees.series.size()); }
    double maximum() const { return m_echelle.maximum; }
    QString titreAxe() const { return m_echelle.titre; }
    QStringList entetes() const;
    QVariantList lignes() const;
    QString description() const { return graphiques::description(m_donnees); }
    QString nomFichier() const { return m_donnees.nomFichier; }
    bool vide() const { return m_donnees.vide(); }
    QByteArray csv() const { return graphiques::csv(m_donnees); }

signals:
    void changed();

private:
    DonneesGraphique m_donnees;
    graphiques::Echelle m_echelle;
};
