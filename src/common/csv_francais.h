// CSV files that a French spreadsheet opens as they are: UTF-8 with a byte-order mark (without it
// the accents come out garbled), ";" between fields (the "," is the decimal separator there), CRLF
// line ends, fields quoted when they hold a ";", a quote or a line break, and a text cell starting
// with "=", "+", "-" or "@" prefixed with an apostrophe so that it never runs as a formula.
// Amounts are integers, written as plain figures and never prefixed. The server's exports and the
// client's chart exports write through this one class.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class CsvFrancais {
public:
    // A text cell, or a figure (an integer written as is, minus sign included).
    class Cellule {
    public:
        Cellule(const QString &texte) : m_texte(texte) { } // NOLINT(google-explicit-constructor)
        Cellule(const char16_t *texte) : m_texte(QString::fromUtf16(texte)) { } // NOLINT(google-explicit-constructor)
        Cellule(qint64 figure) : m_texte(QString::number(figure)), m_figure(true) { } // NOLINT(google-explicit-constructor)
        Cellule(int figure) : Cellule(qint64(figure)) { } // NOLINT(google-explicit-constructor)

        QString ecrite() const;

    private:
        QString m_texte;
        bool m_figure = false;
    };

    explicit CsvFrancais(const QStringList &entete);

    void ajouter(const QList<Cellule> &ligne);
    void ajouter(std::initializer_list<Cellule> ligne) { ajouter(QList<Cellule>(ligne)); }

    const QByteArray &octets() const { return m_octets; }

private:
    void ecrire(const QList<Cellule> &ligne);

    QByteArray m_octets;
};
