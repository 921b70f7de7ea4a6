/*
 * Writes payment reminders for families in arrears: an e-mail subject and body, two text messages,
 * a mailto link and one text export of a whole list. The functions share no state and work only on
 * their arguments. rappelPour() cleans the fields once, builds the e-mail at full length, then has
 * ajuster() assemble and shorten each text message through smsAvec() and couper().
 * fichierRappels() calls rappelPour() for each row, so the export carries the same wording as a
 * single reminder.
 */
#include "features/retards/application/rappels_retards.h"

#include "common/money_format.h"
#include "features/retards/application/decompte_sms.h"

#include <algorithm>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <array>

using namespace Qt::StringLiterals;

namespace rappels {

namespace {

// Below this a name stops being recognisable; the shorter text is used instead.
constexpr qsizetype kNomMin = 10;

QString smsAvec(const QString &etablissement, const QString &eleve, const QString &classe,
    const QString &montant, const QString &suite)
{
    const QString debut = etablissement.isEmpty() ? u"Bonjour, "_s : QString(u"Bonjour, "_s + etablissement + u"\u202F: "_s);
    return debut + u"un solde de "_s + montant + u" reste dû pour "_s + eleve + u" ("_s + classe + u"). "_s
        + suite;
}

// The dash keeps the brackets after the student's name from being empty when the class is unknown.
QString libelleClasse(const QString &classe)
{
    const QString c = classe.trimmed();
    return c.isEmpty() ? u"—"_s : c;
}

// The first text message of `suites` that fits, as rappelPour() says, written through `ecrire` and
// measured by `taille` against longueurMaxSms; `couperFin` cuts the last resort.
template <typename Ecrire, typename Taille, typename Couper>
QString ajuster(const QString &etablissement, const QString &eleve, const QString &classe, const QString &montant,
    const QStringList &suites, Ecrire ecrire, Taille taille, Couper couperFin)
{
    // Each ending starts again from the uncut names, so a shorter ending gives back the letters
    // removed for the previous one.
    for (const QString &suite : suites) {
        std::array<QString, 3> noms { etablissement, eleve, classe };
        for (;;) {
            const QString texte = ecrire(smsAvec(noms[0], noms[1], noms[2], montant, suite));
            // The excess is in the unit of `taille` (UTF-16 units or septets), while names are cut
            // in UTF-16 units. One cut may therefore not be enough, and the text is written and
            // measured again on each turn.
            const qsizetype exces = taille(texte) - longueurMaxSms;
            if (exces <= 0)
                return texte;
            // On equal lengths max_element gives the first, so the school is cut before the
            // student, and the student before the class.
            auto plusLong = std::max_element(noms.begin(), noms.end(),
                [](const QString &a, const QString &b) { return a.size() < b.size(); });
            // When the longest name is within the minimum, all three are, and only a shorter
            // ending can help. Otherwise the cut removes at least one unit, which makes the loop
            // end. With names of 18, 14 and 6 and a text of 172 units, the excess of 12 brings the
            // school to 10 (text 164), then the excess of 4 brings the student to 10 (text 160,
            // which fits).
            if (plusLong->size() <= kNomMin)
                break;
            *plusLong = couper(*plusLong, qMax(kNomMin, plusLong->size() - exces));
        }
    }
    // Starts from the full names again, since the end of the text is lost anyway. `suites` must
    // not be empty.
    return couperFin(ecrire(smsAvec(etablissement, eleve, classe, montant, suites.constLast())));
}

} // namespace

// The result continues a sentence ending in "contacter", so it has no capital and no full stop. A
// field holding only spaces counts as unknown.
QString contact(const Expediteur &e)
{
    const QString tel = e.telephone.trimmed();
    const QString mail = e.email.trimmed();
    if (!tel.isEmpty() && !mail.isEmpty())
        return u"le secrétariat au "_s + tel + u" ou à "_s + mail;
    if (!tel.isEmpty())
        return u"le secrétariat au "_s + tel;
    if (!mail.isEmpty())
        return u"le secrétariat à "_s + mail;
    return u"le secrétariat"_s;
}

QString couper(const QString &texte, qsizetype max)
{
    if (texte.size() <= max)
        return texte;
    // Not even the "…" would fit.
    if (max <= 0)
        return {};
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, texte);
    f.setPosition(max - 1); // room for "…"
    // Moving back rather than forward keeps the result within `max`; it may come out shorter than
    // allowed.
    if (!f.isAtBoundary())
        f.toPreviousBoundary();
    // position() is -1 when the finder has no valid position, and left(-1) would return the whole
    // text.
    QString debut = texte.left(qMax<qsizetype>(0, f.position()));
    // "Jean Paul" cut to 6 keeps "Jean " at first, then gives "Jean…" rather than "Jean …".
    while (!debut.isEmpty() && debut.back().isSpace())
        debut.chop(1);
    return debut + u'…';
}

Rappel rappelPour(const RetardListItem &r, const Expediteur &e)
{
    const QString etablissement = e.etablissement.trimmed();
    const QString eleve = r.nom.trimmed();
    const QString classe = libelleClasse(r.classe);
    const QString montant = money_format::formatMontant(r.reste, e.devise);
    const QString parent = r.parentNom.trimmed();
    const QString joindre = contact(e);

    Rappel out;
    out.objet = u"Rappel de paiement – "_s + eleve + u" ("_s + classe + u')';
    out.message = (parent.isEmpty() ? u"Bonjour,"_s : QString(u"Bonjour "_s + parent + u',')) + u"\n\n"_s
        + u"Sauf erreur de notre part, un solde de "_s + montant + u" reste dû pour la scolarité de "_s + eleve
        + u" en classe de "_s + classe + u", dont l’échéance est passée.\n\n"_s
        + u"Nous vous remercions de bien vouloir le régler dès que possible. Si le paiement a déjà été "
          u"effectué, merci de ne pas tenir compte de ce message\u202F; pour toute question, vous pouvez "
          u"contacter "_s
        + joindre + u".\n\n"_s + u"Avec nos salutations distinguées,\n"_s
        + (etablissement.isEmpty() ? u"Le secrétariat"_s : etablissement);

    // The whole text first; then the longest of the school, student and class names is shortened,
    // never below kNomMin; then shorter endings: the telephone alone (a text message is answered by
    // a call), then no contact; a cut at the very end last.
    QStringList suites { u"Merci de le régler ou de contacter "_s + joindre + u'.' };
    // Needed only when both contacts are known: with the telephone alone, the first ending already
    // names nothing else.
    if (const QString tel = e.telephone.trimmed(); !tel.isEmpty() && !e.email.trimmed().isEmpty())
        suites << u"Merci de le régler ou d’appeler le "_s + tel + u'.';
    suites << u"Merci de le régler."_s;
    out.sms = ajuster(etablissement, eleve, classe, montant, suites, [](const QString &t) { return t; },
        [](const QString &t) { return t.size(); },
        [](const QString &t) { return couper(t, longueurMaxSms); });
    // Conversion comes before measuring, so the septets counted are those of the text returned.
    // The loop stops at longueurMaxSms and the last cut at sms::maxGsm; the two limits have to
    // stay equal.
    out.smsUnePartie = ajuster(etablissement, eleve, classe, montant, suites, sms::versGsm7,
        [](const QString &t) { return qsizetype(sms::compter(t).unites); },
        [](const QString &t) { return sms::couperGsm7(t, sms::maxGsm); });
    return out;
}

QByteArray mailto(const QString &destinataire, const QString &objet, const QString &message)
{
    QString corps = message;
    // Existing CRLFs are reduced to "\n" first; otherwise the second replacement would turn them
    // into "\r\r\n".
    corps.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s);
    // Only the recipient keeps its "@" as it is. An "&" in the subject or body becomes %26 and
    // cannot start another mailto field.
    return "mailto:" + QUrl::toPercentEncoding(destinataire.trimmed(), "@") + "?subject="
        + QUrl::toPercentEncoding(objet) + "&body=" + QUrl::toPercentEncoding(corps);
}

QString fichierRappels(const QList<RetardListItem> &retards, const Expediteur &expediteur,
    const QString &filtre, bool incomplet)
{
    // Counts the rows received, not the server's total; the French plural starts at 2, so 0 and 1
    // take the singular.
    const qsizetype n = retards.size();
    QString out = u"Rappels de paiement – "_s + filtre + u'\n' + QString::number(n)
        + (n >= 2 ? u" rappels à envoyer"_s : u" rappel à envoyer"_s) + u'\n';
    if (incomplet)
        out += u"Liste incomplète\u202F: seuls les %1 premiers élèves en retard sont repris.\n"_s.arg(n);
    for (const RetardListItem &r : retards) {
        const Rappel rappel = rappelPour(r, expediteur);
        out += u"\n────────────────────────────────────────\n"_s;
        out += r.nom.trimmed() + u" · "_s + libelleClasse(r.classe) + u" · "_s + r.parentNom.trimmed() + u" · "_s
            + r.parentTel.trimmed() + u"\n\n"_s;
        // The export carries `sms` only; smsUnePartie is left out.
        out += u"Objet\u202F: "_s + rappel.objet + u"\n\n"_s + rappel.message + u"\n\nSMS\u202F:\n"_s + rappel.sms + u'\n';
    }
    return out;
}

} // namespace rappels
