#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

// The current establishment's identity, as the settings screen edits it.
class Etablissement {
public:
    // Throws JsonReadError on a missing or mistyped required key ("id", "nom", "type").
    static Etablissement fromJson(const QJsonObject &json);

    QString nom;
    // API spelling, as the server sent it.
    QString type;
    // "XOF" when the server gives none.
    QString devise;
    std::optional<QString> telephone;
    std::optional<QString> email;
    std::optional<QString> adresse;
    std::optional<QString> logoUrl;
};

namespace parametres {

// An address an image element can load for a stored logo reference; nothing for nothing. `apiBase`
// is the API base address ("http://hôte/api/v1").
std::optional<QString> urlLogoAffichable(const std::optional<QString> &stocke, const QString &apiBase);

// The "logo_url" sent for the logo field's text: trimmed, nothing when empty, and an address of our
// own media ("/api/v1/media/…") given back as the stored reference.
std::optional<QString> _logoPourApi(const QString &champ);

// The upload limit the server applies to logos.
inline constexpr qint64 tailleMaxLogo = 2 * 1024 * 1024;

// A picked logo accepted for upload, with the content type its first bytes say.
struct LogoAccepte {
    QByteArray contenu;
    QByteArray typeContenu;
};

// Checks a picked file before anything is sent: its size and its signature (PNG, JPEG or WebP).
// Gives the French message of a refusal.
std::variant<LogoAccepte, QString> verifierLogo(const QByteArray &contenu, qint64 tailleFichier);

// "image/png", "image/jpeg" or "image/webp" by signature; nothing for anything else.
std::optional<QByteArray> typeImage(const QByteArray &debut);

} // namespace parametres
