/*
 * Reads and changes the caller's establishment, and receives, stores and serves its logo. The
 * read, the change and the upload all answer with etablissementJson, so the client gets one shape
 * throughout. An uploaded logo lives both as a file in the folder given by dossierLogos and in the
 * columns logo_url and logo_fichier. The handlers keep the two in step: a new file is written
 * before the row names it, and an old one is removed only once the transaction has succeeded.
 * Stored and requested names become paths through cheminLogo.
 */
#include "etablissement/etablissement.h"

#include "common/etablissement_wire.h"
#include "http/multipart.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"
#include "utilisateurs/utilisateurs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {


// The extension ends up in the stored file name, so a new format must also be added to the pattern
// in nomLogoValide and to typeDuNom. Without the pattern, cheminLogo gives no path and the file
// could be neither served nor deleted later.
struct FormatImage {
    QString extension;
    QByteArray type;
    QString libelle;
};

// The type of an image from its first bytes only: the declared type and the file name are the
// sender's word.
std::optional<FormatImage> formatImage(const QByteArray &octets)
{
    if (octets.startsWith("\x89PNG\r\n\x1a\n"))
        return FormatImage { u"png"_s, "image/png", u"PNG"_s };
    if (octets.startsWith("\xff\xd8\xff"))
        return FormatImage { u"jpg"_s, "image/jpeg", u"JPEG"_s };
    // RIFF is a container that other formats such as WAV share, so the name at offset 8 has to be
    // read too. That name ends at byte 12, hence the length test.
    if (octets.size() >= 12 && octets.startsWith("RIFF") && octets.mid(8, 4) == "WEBP")
        return FormatImage { u"webp"_s, "image/webp", u"WebP"_s };
    return std::nullopt;
}

// Called once cheminLogo has accepted the name, so a name that is neither png nor webp can only be
// jpg.
QByteArray typeDuNom(const QString &nom)
{
    if (nom.endsWith(u".png"_s))
        return "image/png";
    if (nom.endsWith(u".webp"_s))
        return "image/webp";
    return "image/jpeg";
}

ApiException logoAbsent()
{
    return ApiException::validation(u"Joignez l’image du logo dans le champ «\u202Ffichier\u202F»."_s,
        { { u"champs"_s, QJsonObject { { u"fichier"_s, u"Fichier requis."_s } } } });
}

void supprimerFichier(const QString &chemin)
{
    if (!chemin.isEmpty())
        QFile::remove(chemin);
}

// Gives an empty path when there is no data folder or the name does not match the pattern, which
// callers treat as "no file". The pattern holds no slash, so a name taken from a URL stays
// directly inside the folder.
QString cheminLogo(const Services &services, const QString &nom)
{
    const QString dossier = dossierLogos(services);
    return dossier.isEmpty() || !nomLogoValide(nom) ? QString() : dossier + u'/' + nom;
}

// A text field given as null or blank clears; otherwise trimmed, with a length limit.
std::optional<QVariant> texteEffacable(BodyReader &r, const QString &cle, const QString &libelle, int max)
{
    // Three results must be told apart: no value means the key is absent and the column is left
    // alone, an invalid QVariant means NULL, and a valid one holds the text.
    if (!r.has(cle))
        return std::nullopt;
    if (r.isNull(cle))
        return QVariant();
    const QString t = r.texte(cle, libelle, false, max);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

Response lire(RequestContext &ctx)
{
    return Response::json(etablissementJson(ctx.db, ctx.etablissementId()));
}

Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::modifierEtablissement);
    const QString id = ctx.etablissementId();
    const QJsonObject avant = etablissementJson(ctx.db, id);
    const QString logoFichier
        = ctx.db.scalar(u"SELECT logo_fichier FROM etablissements WHERE id = ?"_s, { id }).toString();

    BodyReader r(ctx.req.jsonBody());
    QList<std::pair<QString, QVariant>> changements; // column, value (invalid: NULL)
    if (r.has(u"nom"_s)) {
        const QString nom = r.texte(u"nom"_s, u"Le nom de l’établissement"_s, true, 120);
        changements.append({ u"nom"_s, nom });
    }
    if (r.has(u"type"_s)) {
        const QString type = r.body().value(u"type"_s).toString();
        if (!etablissementWire::contient(etablissementWire::types(), type))
            r.erreur(u"type"_s, u"Type d’établissement inconnu."_s);
        changements.append({ u"type"_s, type });
    }
    if (const auto v = texteEffacable(r, u"telephone"_s, u"Le téléphone"_s, 40))
        changements.append({ u"telephone"_s, *v });
    if (const auto v = texteEffacable(r, u"email"_s, u"L’e-mail"_s, 254)) {
        if (v->isValid() && !emailPlausible(v->toString()))
            r.erreur(u"email"_s, u"Adresse e-mail invalide."_s);
        changements.append({ u"email"_s, *v });
    }
    if (const auto v = texteEffacable(r, u"adresse"_s, u"L’adresse"_s, 300))
        changements.append({ u"adresse"_s, *v });
    // Stays true when the body does not mention logo_url, so a change of name or telephone keeps
    // the uploaded file.
    bool logoGarde = true;
    if (const auto v = texteEffacable(r, u"logo_url"_s, u"L’adresse du logo"_s, 2048)) {
        const QString logo = v->toString();
        const QUrl url(logo, QUrl::StrictMode);
        // Sending the current "logos/<name>" back is accepted. The comparison uses this row's own
        // logo_fichier, not just the prefix, so another establishment's file cannot be named. For
        // a null the text is empty, this is false, and the file is dropped below.
        const bool fichierPropre = !logoFichier.isEmpty() && logo == kPrefixeLogo + logoFichier;
        const bool web = url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s)
            && !url.host().isEmpty();
        // A stored logo may only be this establishment's own upload; anything else is a web address.
        if (v->isValid() && !fichierPropre && !web)
            r.erreur(u"logo_url"_s, u"L’adresse du logo doit commencer par http:// ou https://."_s);
        logoGarde = fichierPropre;
        changements.append({ u"logo_url"_s, *v });
    }
    // Errors are gathered up to here so that one answer can name several fields; writes belong
    // below this line.
    r.verifier();

    QJsonObject details;
    for (const auto &[colonne, valeur] : changements) {
        const QJsonValue ancien = avant.value(colonne);
        const QJsonValue nouveau = valeur.isValid() ? QJsonValue(valeur.toString()) : QJsonValue();
        // With no telephone stored, a body that sends the same "nom" and a null "telephone"
        // matches on both, so details stays empty and neither updated_at nor the journal is
        // touched.
        if (ancien == nouveau)
            continue;
        // A column name cannot be a bound parameter, so it is put in the text; it comes from the
        // literals above, never from the body. It must also be a key of etablissementJson, or the
        // old value would be undefined and count as changed each time.
        ctx.db.exec(u"UPDATE etablissements SET %1 = ? WHERE id = ?"_s.arg(colonne), { valeur, id });
        details.insert(colonne, nouveau.isNull() ? u"—"_s : nouveau.toString());
    }
    if (!details.isEmpty()) {
        ctx.db.exec(
            u"UPDATE etablissements SET updated_at = ? WHERE id = ?"_s, { ctx.services.horodatage(), id });
        journaliser(ctx, u"ETABLISSEMENT_MODIFIE"_s, u"etablissement"_s, id, details);
    }
    // The uploaded file no longer shown anywhere goes once the change is committed.
    if (!logoGarde && !logoFichier.isEmpty()) {
        ctx.db.exec(u"UPDATE etablissements SET logo_fichier = NULL WHERE id = ?"_s, { id });
        const QString ancienFichier = cheminLogo(ctx.services, logoFichier);
        // The path is captured by value because the handler has returned by the time this runs.
        // After a rollback the row still names the file, so it must not be deleted earlier.
        ctx.apresValidation([ancienFichier] { supprimerFichier(ancienFichier); });
    }
    return Response::json(etablissementJson(ctx.db, id));
}

Response televerserLogo(RequestContext &ctx)
{
    ctx.exiger(droits::Action::modifierEtablissement);
    const QString dossier = dossierLogos(ctx.services);
    if (dossier.isEmpty())
        throw ApiException(500, u"ERREUR_INTERNE"_s, u"Ce serveur ne peut pas enregistrer de logo."_s);
    const auto parties = lireMultipart(ctx.req.header("Content-Type"), ctx.req.rawBody);
    if (!parties)
        throw logoAbsent();
    // Points into the list held by parties, which must outlive it. The first part named "fichier"
    // wins.
    const PartieMultipart *fichier = nullptr;
    for (const PartieMultipart &p : *parties) {
        if (p.nom == "fichier") {
            fichier = &p;
            break;
        }
    }
    if (!fichier)
        throw logoAbsent();
    if (fichier->contenu.size() > kTailleMaxLogo)
        throw logoTropGrand();
    if (fichier->contenu.isEmpty())
        throw ApiException::validation(u"Le fichier du logo est vide."_s);
    const std::optional<FormatImage> format = formatImage(fichier->contenu);
    if (!format)
        throw ApiException::validation(u"Le logo doit être une image PNG, JPEG ou WebP."_s,
            { { u"champs"_s, QJsonObject { { u"fichier"_s, u"Format non pris en charge."_s } } } });

    // The server's own name: the sender's file name never reaches the disk.
    const QString nom = nouvelId() + u'.' + format->extension;
    if (!QDir().mkpath(dossier))
        throw std::runtime_error("logo folder cannot be created");
    // The owner's execute bit is what lets the server enter the folder and open the files in it.
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString chemin = dossier + u'/' + nom;
    // QSaveFile writes to a temporary file and gives it its final name in commit(). If an
    // exception leaves before that, its destructor discards the data, so no partial logo appears
    // under this name.
    QSaveFile sortie(chemin);
    if (!sortie.open(QIODevice::WriteOnly))
        throw std::runtime_error("logo file cannot be opened");
    sortie.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (sortie.write(fichier->contenu) != fichier->contenu.size() || !sortie.commit())
        throw std::runtime_error("logo file cannot be written");
    // Registered as soon as the file exists, so that a failure in a later statement does not leave
    // a file that no row names.
    ctx.apresAnnulation([chemin] { supprimerFichier(chemin); });

    const QString id = ctx.etablissementId();
    // Read before the UPDATE below overwrites it; otherwise the replaced file could no longer be
    // found.
    const QString ancien
        = ctx.db.scalar(u"SELECT logo_fichier FROM etablissements WHERE id = ?"_s, { id }).toString();
    ctx.db.exec(u"UPDATE etablissements SET logo_url = ?, logo_fichier = ?, updated_at = ? WHERE id = ?"_s,
        { QString(kPrefixeLogo + nom), nom, ctx.services.horodatage(), id });
    if (!ancien.isEmpty()) {
        const QString ancienChemin = cheminLogo(ctx.services, ancien);
        ctx.apresValidation([ancienChemin] { supprimerFichier(ancienChemin); });
    }
    // The size is rounded up so that a tiny file does not show as 0: 1 byte gives 1 Ko, and 2049
    // bytes give 3072 / 1024 = 3 Ko.
    journaliser(ctx, u"LOGO_MODIFIE"_s, u"etablissement"_s, id,
        { { u"format"_s, format->libelle },
            { u"taille"_s, u"%1 Ko"_s.arg((fichier->contenu.size() + 1023) / 1024) } });
    return Response::json(etablissementJson(ctx.db, id));
}

Response servirLogo(RequestContext &ctx)
{
    const QString nom = ctx.req.param(u"nom"_s);
    const QString chemin = cheminLogo(ctx.services, nom);
    QFile f(chemin);
    // A malformed name and a missing file give the same 404.
    if (chemin.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw ApiException::introuvable(u"Logo introuvable."_s);
    // The read is capped to bound memory. An upload holds at most kTailleMaxLogo bytes, so it
    // still comes out whole.
    Response r = Response::bytes(f.read(kTailleMaxLogo + 1), typeDuNom(nom));
    r.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return r;
}

} // namespace

QJsonObject etablissementJson(Database &db, const QString &id)
{
    // The values are read by position below, so a column added here must be matched there.
    Statement st = db.prepare(u"SELECT id, nom, type, devise, telephone, email, adresse, logo_url, actif "
                              "FROM etablissements WHERE id = ?"_s);
    st.bind(1, id);
    if (!st.step())
        throw ApiException::introuvable(u"Établissement introuvable."_s);
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"nom"_s, st.columnText(1) },
        { u"type"_s, st.columnText(2) }, { u"devise"_s, st.columnText(3) },
        { u"telephone"_s, texteOuNull(st, 4) }, { u"email"_s, texteOuNull(st, 5) },
        { u"adresse"_s, texteOuNull(st, 6) }, { u"logo_url"_s, texteOuNull(st, 7) },
        { u"actif"_s, st.columnBool(8) } };
}

QString dossierLogos(const Services &services)
{
    return services.config.dossierDonnees.isEmpty() ? QString()
                                                    : services.config.dossierDonnees + u"/logos"_s;
}

bool nomLogoValide(const QString &nom)
{
    static const QRegularExpression motif(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.(png|jpg|webp)$"_s);
    return motif.match(nom).hasMatch();
}

void registerEtablissementRoutes(Router &router)
{
    router.get(u"/etablissement"_s, lire);
    router.patch(u"/etablissement"_s, modifier);
    router.post(u"/etablissement/logo"_s, televerserLogo);
    router.get(u"/media/logos/{nom}"_s, servirLogo, Acces::Public);
}

} // namespace velaro::server
