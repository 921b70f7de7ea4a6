/*
 * Reads a verification question from JSON; both keys are required, so no half-filled challenge is
 * ever returned.
 */
#include "features/inscription_publique/domain/captcha_challenge.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

CaptchaChallenge CaptchaChallenge::fromJson(const QJsonObject &json)
{
    return CaptchaChallenge {
        .captchaId = JsonReader::requireString(json, u"captcha_id"_s),
        .question = JsonReader::requireString(json, u"question"_s),
    };
}
