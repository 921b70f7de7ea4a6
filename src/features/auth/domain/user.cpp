/*
 * Reads a User from JSON, derives its display texts, and writes it back as JSON text for the
 * cache. toCachedJson() uses the key names that fromJson() reads, so a field added to one must be
 * added to the other to survive the round trip. The helpers above the class code build that text
 * piece by piece, leaving all escaping to Qt.
 */
#include "features/auth/domain/user.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// One JSON value as text, escaped by Qt's own writer.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in an array and the
    // brackets are cut off: ["a"] has 5 bytes, and the 3 from position 1 are "a" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// A missing text is written as JSON null. Callers wrap a plain QString in QJsonValue because it
// would convert equally well to either overload.
QString jsonText(const std::optional<QString> &value)
{
    return value ? jsonText(QJsonValue(*value)) : u"null"_s;
}

// valueText must already be JSON, since only the key is escaped here.
QString member(const QString &key, const QString &valueText)
{
    return jsonText(QJsonValue(key)) + u':' + valueText;
}

} // namespace

User::User(QString id, std::optional<QString> etablissementId, QString nomComplet, QString email,
    std::optional<QString> matricule, UserRole role, bool actif, bool doitChangerMdp,
    bool doitChoisirEtablissement, std::optional<EtablissementContexte> etablissement)
    : m_id(std::move(id))
    , m_etablissementId(std::move(etablissementId))
    , m_nomComplet(std::move(nomComplet))
    , m_email(std::move(email))
    , m_matricule(std::move(matricule))
    , m_role(role)
    , m_actif(actif)
    , m_doitChangerMdp(doitChangerMdp)
    , m_doitChoisirEtablissement(doitChoisirEtablissement)
    , m_etablissement(std::move(etablissement))
{ }

User User::fromJson(const QJsonObject &json)
{
    using namespace JsonReader;
    std::optional<EtablissementContexte> etablissement;
    // Without an establishment object the optional stays empty, which EtatSession takes as no
    // context.
    if (const auto object = optionalObject(json, u"etablissement"_s))
        etablissement = EtablissementContexte::fromJson(*object);
    // The two "doit" flags default to false when absent, but "actif" has no default and must be
    // present.
    return User(requireString(json, u"id"_s), optionalString(json, u"etablissement_id"_s),
        requireString(json, u"nom_complet"_s), requireString(json, u"email"_s),
        optionalString(json, u"matricule"_s), userRoleFromWire(requireString(json, u"role"_s)),
        requireBool(json, u"actif"_s), boolOr(json, u"doit_changer_mdp"_s, false),
        boolOr(json, u"doit_choisir_etablissement"_s, false), std::move(etablissement));
}

// "Awa Diop" gives "Awa"; a name without a space is returned whole.
QString User::prenomUsuel() const
{
    const qsizetype space = m_nomComplet.indexOf(u' ');
    return space < 0 ? m_nomComplet : m_nomComplet.left(space);
}

// "awa" gives "A". For a name starting with an emoji, both halves of the surrogate pair are taken,
// since one alone is not a valid character. The size test keeps a lone half from counting as two.
QString User::initiale() const
{
    if (m_nomComplet.isEmpty())
        return u"?"_s;
    // A character outside the basic plane takes two code units.
    const qsizetype length = m_nomComplet.at(0).isHighSurrogate() && m_nomComplet.size() > 1 ? 2 : 1;
    return m_nomComplet.left(length).toUpper();
}

// Only the flag changes, and only to true; the original user is untouched.
User User::copyWithDoitChoisirEtablissement() const
{
    User copy = *this;
    copy.m_doitChoisirEtablissement = true;
    return copy;
}

QString User::toCachedJson() const
{
    // Written by hand: QJsonObject would sort the keys.
    QStringList members {
        member(u"id"_s, jsonText(QJsonValue(m_id))),
        member(u"etablissement_id"_s, jsonText(m_etablissementId)),
        member(u"nom_complet"_s, jsonText(QJsonValue(m_nomComplet))),
        member(u"email"_s, jsonText(QJsonValue(m_email))),
        member(u"matricule"_s, jsonText(m_matricule)),
        member(u"role"_s, jsonText(QJsonValue(userRoleWire(m_role)))),
        member(u"actif"_s, jsonText(QJsonValue(m_actif))),
        member(u"doit_changer_mdp"_s, jsonText(QJsonValue(m_doitChangerMdp))),
        member(u"doit_choisir_etablissement"_s, jsonText(QJsonValue(m_doitChoisirEtablissement))),
    };
    // Without an establishment the key is left out altogether, rather than written as null like
    // etablissement_id or matricule.
    if (m_etablissement) {
        QStringList etablissement {
            member(u"id"_s, jsonText(QJsonValue(m_etablissement->id()))),
            member(u"nom"_s, jsonText(QJsonValue(m_etablissement->nom()))),
            member(u"devise"_s, jsonText(QJsonValue(m_etablissement->devise()))),
            member(u"logo_url"_s, jsonText(m_etablissement->logoUrl())),
        };
        // The school's contact only when known: a copy cached before it existed reads the same.
        if (m_etablissement->telephone())
            etablissement << member(u"telephone"_s, jsonText(m_etablissement->telephone()));
        if (m_etablissement->email())
            etablissement << member(u"email"_s, jsonText(m_etablissement->email()));
        // The nested object is already JSON text, so it is joined in as it stands; passing it
        // through jsonText() would turn it into a quoted string.
        members.append(member(u"etablissement"_s, u'{' + etablissement.join(u',') + u'}'));
    }
    return u'{' + members.join(u',') + u'}';
}
