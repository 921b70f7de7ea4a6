/*
 * Splits a multipart/form-data body into its parts, each with its name, file name, type and
 * content. The boundary comes from the Content-Type header, then one loop moves from delimiter to
 * delimiter until the closing one. The result is all or nothing: a framing error yields no list,
 * even after parts were read.
 */
#include "http/multipart.h"

namespace velaro::server {

namespace {

// The value of a "; key=value" or "; key="value"" parameter of a header, or nothing.
std::optional<QByteArray> parametre(const QByteArray &entete, const QByteArray &cle)
{
    const QList<QByteArray> morceaux = entete.split(';');
    // Piece 0 is the header's main value, such as "form-data", so parameters start at 1.
    for (qsizetype i = 1; i < morceaux.size(); ++i) {
        const QByteArray m = morceaux.at(i).trimmed();
        const qsizetype egal = m.indexOf('=');
        if (egal <= 0 || m.left(egal).trimmed().toLower() != cle)
            continue;
        QByteArray valeur = m.mid(egal + 1).trimmed();
        if (valeur.size() >= 2 && valeur.startsWith('"') && valeur.endsWith('"'))
            valeur = valeur.mid(1, valeur.size() - 2);
        return valeur;
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<PartieMultipart>> lireMultipart(const QByteArray &typeContenu, const QByteArray &corps)
{
    if (!typeContenu.split(';').first().trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const std::optional<QByteArray> frontiere = parametre(typeContenu, "boundary");
    // RFC 2046: 1 to 70 characters.
    if (!frontiere || frontiere->isEmpty() || frontiere->size() > 70)
        return std::nullopt;
    const QByteArray delimiteur = "--" + *frontiere;
    // The line break before a delimiter belongs to it, not to the content, so a file keeps its
    // exact bytes.
    const QByteArray separateur = "\r\n" + delimiteur;

    // The first delimiter is sought without a leading line break, as it may open the body; bytes
    // before it are ignored.
    qsizetype pos = corps.indexOf(delimiteur);
    if (pos < 0)
        return std::nullopt;
    pos += delimiteur.size();
    QList<PartieMultipart> parties;
    while (true) {
        if (corps.mid(pos, 2) == "--")
            return parties; // the closing delimiter
        if (corps.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype finEntetes = corps.indexOf("\r\n\r\n", pos);
        const qsizetype fin = corps.indexOf(separateur, pos);
        if (fin < 0)
            return std::nullopt;
        PartieMultipart partie;
        qsizetype debutContenu = pos;
        if (corps.mid(pos, 2) == "\r\n") {
            debutContenu = pos + 2; // no header at all
        } else {
            // A blank line found beyond the next separator belongs to a later part, so this one's
            // headers never ended.
            if (finEntetes < 0 || finEntetes > fin)
                return std::nullopt;
            for (const QByteArray &ligne : corps.mid(pos, finEntetes - pos).split('\n')) {
                const qsizetype deuxPoints = ligne.indexOf(':');
                if (deuxPoints <= 0)
                    continue;
                const QByteArray nom = ligne.left(deuxPoints).trimmed().toLower();
                const QByteArray valeur = ligne.mid(deuxPoints + 1).trimmed();
                if (nom == "content-disposition") {
                    partie.nom = parametre(valeur, "name").value_or(QByteArray());
                    partie.nomFichier = parametre(valeur, "filename").value_or(QByteArray());
                } else if (nom == "content-type") {
                    partie.type = valeur;
                }
            }
            debutContenu = finEntetes + 4;
        }
        // The blank line can overlap the separator: in "A: b\r\n\r\n--x" the headers end at 4 and
        // the separator starts at 6, but content would start at 8, giving a negative length.
        if (debutContenu > fin)
            return std::nullopt;
        partie.contenu = corps.mid(debutContenu, fin - debutContenu);
        parties.append(partie);
        pos = fin + separateur.size();
    }
}

} // namespace velaro::server
