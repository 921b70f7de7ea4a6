/*
 * Builds a CSV export in memory: the constructor writes the byte-order mark and the header line,
 * then each ajouter() appends one line to the same buffer.
 */
#include "common/csv_francais.h"

using namespace Qt::StringLiterals;

QString CsvFrancais::Cellule::ecrite() const
{
    QString texte = m_texte;
    // The text "-5" becomes "'-5", while the figure -5 keeps its sign and stays a number.
    if (!m_figure && !texte.isEmpty()
        && (texte.front() == u'=' || texte.front() == u'+' || texte.front() == u'-' || texte.front() == u'@'))
        texte.prepend(u'\'');
    const bool aCiter = texte.contains(u';') || texte.contains(u'"') || texte.contains(u'\n')
        || texte.contains(u'\r');
    if (!aCiter)
        return texte;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled too.
    texte.replace(u"\""_s, u"\"\""_s);
    return u'"' + texte + u'"';
}

CsvFrancais::CsvFrancais(const QStringList &entete)
    : m_octets("\xEF\xBB\xBF")
{
    QList<Cellule> ligne;
    for (const QString &titre : entete)
        ligne.append(titre);
    ecrire(ligne);
}

void CsvFrancais::ajouter(const QList<Cellule> &ligne)
{
    ecrire(ligne);
}

void CsvFrancais::ecrire(const QList<Cellule> &ligne)
{
    QStringList champs;
    champs.reserve(ligne.size());
    for (const Cellule &c : ligne)
        champs.append(c.ecrite());
    m_octets += champs.join(u';').toUtf8();
    m_octets += "\r\n";
}
