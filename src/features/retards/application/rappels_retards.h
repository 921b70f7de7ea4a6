#pragma once

#include "features/dashboard/domain/retard_list.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reminders to the parents of students in arrears: texts the secretary copies, opens in the
// desktop's mail program or keeps as a file. The program itself sends nothing.
namespace rappels {

// Who writes and how the parent can answer. Empty fields are left out.
struct Expediteur {
    QString etablissement;
    QString devise;
    QString telephone;
    QString email;
};

struct Rappel {
    QString objet;
    QString message; // the e-mail's body, lines separated by "\n"
    QString sms; // at most longueurMaxSms UTF-16 units, never cut inside a character
    // The same message in the GSM alphabet, within one text message (160 septets).
    QString smsUnePartie;
};

inline constexpr qsizetype longueurMaxSms = 160;

Rappel rappelPour(const RetardListItem &retard, const Expediteur &expediteur);

// "le secrétariat", with the school's telephone and e-mail when known.
QString contact(const Expediteur &expediteur);

// At most `max` UTF-16 units, cut between two characters (a letter and its accent, or a surrogate
// pair, stay together), trailing spaces dropped and "…" added when something was cut.
QString couper(const QString &texte, qsizetype max);

// "mailto:" + the recipient + "?subject=" + the subject + "&body=" + the body, each
// percent-encoded (UTF-8, line ends as CRLF), so that no character of a name changes the address.
QByteArray mailto(const QString &destinataire, const QString &objet, const QString &message);

// Every reminder of a filter as one text file (UTF-8): a heading, then for each student the e-mail
// and the text message, separated by a rule.
QString fichierRappels(const QList<RetardListItem> &retards, const Expediteur &expediteur,
    const QString &filtre, bool incomplet);

} // namespace rappels
