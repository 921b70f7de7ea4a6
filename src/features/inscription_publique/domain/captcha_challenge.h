#pragma once

#include <QJsonObject>
#include <QString>

// The verification question the server asks before a public registration; its id goes back with
// the answer.
struct CaptchaChallenge {
    QString captchaId;
    QString question;

    // Raises JsonReadError when "captcha_id" or "question" is missing or not a text.
    static CaptchaChallenge fromJson(const QJsonObject &json);
};
