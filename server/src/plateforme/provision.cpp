/*
 * Creates an establishment together with its first school year and its administrator from one JSON
 * body, and builds the JSON view of an establishment for the platform. Creation first reads and
 * checks the three parts of the body, reporting their refusals together, then looks for an
 * existing account with the same e-mail, and only then inserts the rows under one shared time. No
 * transaction is opened here, so the inserts stand or fall together only when the caller runs them
 * inside one.
 */
#include "plateforme/provision.h"

#include "auth/crypto.h"
#include "common/etablissement_wire.h"
#include "common/role_wire.h"
#include "http/context.h"
#include "store/changes.h"
#include "store/colonnes.h"
#include "utilisateurs/utilisateurs.h"

#include <QDate>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Both bounds are inclusive and compared with QString::size(), which counts UTF-16 units: a
// character outside the basic plane, such as an emoji, counts as two.
constexpr int kMotDePasseMin = 8;
constexpr int kMotDePasseMax = 256;

// The refusals of the three readers as one 422: every field, by its path ("admin.email").
void verifierTout(const QList<std::pair<QString, const BodyReader *>> &lecteurs)
{
    QJsonObject champs;
    QStringList messages;
    for (const auto &[prefixe, lecteur] : lecteurs) {
        const QJsonObject &e = lecteur->erreurs();
        for (auto it = e.begin(); it != e.end(); ++it) {
            // The prefix keeps apart fields that bear the same name in different parts of the
            // body.
            champs.insert(prefixe + u'.' + it.key(), it.value());
            messages << it.value().toString();
        }
    }
    // The message strings are joined in the order of the readers, while "champs" lets a client
    // place each one beside its field.
    if (!champs.isEmpty())
        throw ApiException::validation(messages.join(u' '), { { u"champs"_s, champs } });
}

} // namespace

QJsonObject etablissementPlateformeJson(Services &services, const QString &id)
{
    // A user counts only when both the membership and the account are active. For admin_email, the
    // sort key is 1 when both are active and 0 otherwise, so an active administrator comes before
    // an older disabled one; among equals the oldest membership wins. With every administrator
    // disabled an address is still returned, and with none at all the column is NULL.
    Statement st = services.db.prepare(uR"SQL(
        SELECT e.id, e.nom, e.type, e.devise, e.telephone, e.email, e.adresse, e.logo_url, e.actif,
               e.plan, e.statut_abonnement,
               (SELECT count(*) FROM adhesions a JOIN utilisateurs u ON u.id = a.utilisateur_id
                WHERE a.etablissement_id = e.id AND a.actif = 1 AND u.actif = 1),
               (SELECT u.email FROM adhesions a JOIN utilisateurs u ON u.id = a.utilisateur_id
                WHERE a.etablissement_id = e.id AND a.role = 'ADMIN'
                ORDER BY (a.actif AND u.actif) DESC, a.created_at, a.rowid LIMIT 1)
        FROM etablissements e WHERE e.id = ?
    )SQL"_s);
    st.bind(1, id);
    if (!st.step())
        throw ApiException::introuvable(u"Établissement introuvable."_s);
    // Columns are read by position: 11 is the user count and 12 the administrator's address, so a
    // column added to the SELECT shifts those after it.
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"nom"_s, st.columnText(1) },
        { u"type"_s, st.columnText(2) }, { u"devise"_s, st.columnText(3) },
        { u"telephone"_s, texteOuNull(st, 4) }, { u"email"_s, texteOuNull(st, 5) },
        { u"adresse"_s, texteOuNull(st, 6) }, { u"logo_url"_s, texteOuNull(st, 7) },
        { u"actif"_s, st.columnBool(8) }, { u"plan"_s, st.columnText(9) },
        { u"statut_abonnement"_s, st.columnText(10) }, { u"nb_utilisateurs"_s, st.columnInt64(11) },
        { u"admin_email"_s, texteOuNull(st, 12) } };
}

QJsonObject provisionnerEtablissement(
    Services &services, const QJsonObject &corps, const OptionsProvision &options)
{
    // toObject() gives an empty object when a part is missing or is not an object, so its required
    // fields are refused by the usual checks and need no special case.
    BodyReader e(corps.value(u"etablissement"_s).toObject());
    BodyReader a(corps.value(u"admin"_s).toObject());
    BodyReader y(corps.value(u"annee"_s).toObject());

    const QString nom = e.texte(u"nom"_s, u"Le nom de l’établissement"_s, true, 120);
    const QString type = e.texte(u"type"_s, u"Le type d’établissement"_s, true, 40);
    // An empty type is left to the required check of texte(), which avoids a second message on the
    // same field.
    if (!type.isEmpty() && !etablissementWire::contient(etablissementWire::types(), type))
        e.erreur(u"type"_s, u"Type d’établissement inconnu."_s);
    const std::optional<QString> telephone = e.texteOptionnel(u"telephone"_s, u"Le téléphone"_s, 40);
    // Only an absent currency falls back to XOF. Letters are not converted, so "xof" is refused by
    // the pattern below.
    const QString devise = e.texteOptionnel(u"devise"_s, u"La devise"_s, 3).value_or(u"XOF"_s);
    static const QRegularExpression codeDevise(u"^[A-Z]{3}$"_s);
    if (!codeDevise.match(devise).hasMatch())
        e.erreur(u"devise"_s, u"La devise doit être un code de trois lettres majuscules (XOF)."_s);

    const QString nomComplet = a.texte(u"nom_complet"_s, u"Le nom complet de l’administrateur"_s, true, 120);
    const QString email = a.texte(u"email"_s, u"L’e-mail de l’administrateur"_s, true, 254);
    // The address is lowercased before the reserved domain is compared, so capitals do not get
    // around the rule; the constant itself has to be in lower case for this to work.
    if (!email.isEmpty() && !emailPlausible(email))
        a.erreur(u"email"_s, u"Adresse e-mail invalide."_s);
    else if (email.toLower().endsWith(u'@' + roleWire::domaineSansEmail))
        a.erreur(u"email"_s, u"Cette adresse est réservée aux comptes sans e-mail."_s);
    // The password as typed: never trimmed, never echoed.
    const QJsonValue mdp = a.body().value(u"mot_de_passe"_s);
    const QString motDePasse = mdp.toString();
    // The type is tested as well because toString() turns a number into an empty string. With the
    // bounds above, 7 units are refused, 8 and 256 accepted, 257 refused.
    if (!mdp.isString() || motDePasse.size() < kMotDePasseMin)
        a.erreur(u"mot_de_passe"_s,
            u"Le mot de passe doit contenir au moins %1 caractères."_s.arg(kMotDePasseMin));
    else if (motDePasse.size() > kMotDePasseMax)
        a.erreur(
            u"mot_de_passe"_s, u"Le mot de passe ne doit pas dépasser %1 caractères."_s.arg(kMotDePasseMax));

    const QString libelle = y.texte(u"libelle"_s, u"Le libellé de l’année"_s, true, 40);
    const QString debut = y.date(u"date_debut"_s, u"La date de début"_s);
    const QString fin = y.date(u"date_fin"_s, u"La date de fin"_s);
    // This compares text, which follows the calendar only for zero-padded dates with the year
    // first. An end equal to the start is refused too.
    if (!debut.isEmpty() && !fin.isEmpty() && fin <= debut)
        y.erreur(u"date_fin"_s, u"La fin de l’année doit être après son début."_s);

    // Nothing may be written before this point, since it is where refusals from all three parts
    // stop the creation.
    verifierTout({ { u"etablissement"_s, &e }, { u"admin"_s, &a }, { u"annee"_s, &y } });
    Database &db = services.db;
    // The conflict reuses the "champs" shape of the validation errors, with the same "admin.email"
    // path, so a client can show it in the same place.
    if (db.exists(u"SELECT 1 FROM utilisateurs WHERE email = ?"_s, { email }))
        throw ApiException::conflit(u"EMAIL_EXISTANT"_s,
            u"Un compte existe déjà avec cette adresse e-mail."_s,
            { { u"champs"_s, QJsonObject { { u"admin.email"_s, u"Adresse déjà utilisée."_s } } } });

    const QString at = services.horodatage();
    const QString etab = nouvelId();
    db.exec(
        u"INSERT INTO etablissements(id, nom, type, devise, telephone, plan, statut_abonnement, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { etab, nom, type, devise, telephone ? QVariant(*telephone) : QVariant(),
            etablissementWire::planParDefaut, etablissementWire::statutAbonnementParDefaut, at, at });
    const QString annee = nouvelId();
    // The stamp is taken for the establishment just inserted, and its sequence number goes on the
    // year row, which is created as the active year.
    const Stamp s = tamponner(db, etab, at);
    db.exec(
        u"INSERT INTO annees(id, etablissement_id, libelle, date_debut, date_fin, active, seq, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"_s,
        { annee, etab, libelle, debut, fin, s.seq, at, at });
    const QString admin = nouvelId();
    // The password reaches the table only as the result of crypto::hashPassword.
    db.exec(u"INSERT INTO utilisateurs(id, email, matricule, nom_complet, mot_de_passe, doit_changer_mdp, "
            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { admin, email, prochainMatricule(db, Role::Admin), nomComplet, crypto::hashPassword(motDePasse),
            options.doitChangerMdp, at, at });
    // The membership ties the account to the establishment, and its 'ADMIN' role is what the
    // admin_email subquery above searches for, so it must exist before the answer is built.
    db.exec(
        u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) VALUES (?, ?, 'ADMIN', ?)"_s,
        { admin, etab, at });
    // Without an author in the options, the new administrator is recorded as the author of the
    // creation, which is why this comes after the account is inserted.
    journaliser(services, etab, options.auteurId.isEmpty() ? admin : options.auteurId,
        u"ETABLISSEMENT_CREE"_s, u"etablissement"_s, etab,
        { { u"nom"_s, nom }, { u"type"_s, etablissementWire::libelle(etablissementWire::types(), type) },
            { u"admin"_s, email }, { u"annee"_s, libelle }, { u"origine"_s, options.origine } });

    // The establishment is read back from the store, so columns the INSERT left out appear with
    // their stored values. The password is not part of the answer.
    return QJsonObject { { u"etablissement"_s, etablissementPlateformeJson(services, etab) },
        { u"admin"_s,
            QJsonObject { { u"id"_s, admin }, { u"email"_s, email }, { u"nom_complet"_s, nomComplet } } },
        { u"annee"_s,
            QJsonObject { { u"id"_s, annee }, { u"libelle"_s, libelle }, { u"date_debut"_s, debut },
                { u"date_fin"_s, fin } } } };
}

} // namespace velaro::server
