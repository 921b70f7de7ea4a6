#include "core/offline/lecteur_json.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace sj = simdjson::ondemand;
using simdjson::SUCCESS;

namespace {

// Below QJsonDocument's own nesting limit; deeper texts go to the full decoder.
constexpr int profondeurMax = 512;

std::string_view vue(QByteArrayView v)
{
    return std::string_view(v.data(), size_t(v.size()));
}

QByteArrayView vue(std::string_view v)
{
    return QByteArrayView(v.data(), qsizetype(v.size()));
}

// QJsonDocument refuses a number too large for a double and a non-zero one that rounds to 0
// (2e-400): such a text is declined here too, so that whatever this reader accepts, Qt reads.
bool lireNombre(sj::value v, sj::number &nombre)
{
    const std::string_view brut = v.raw_json_token();
    if (v.get_number().get(nombre) != SUCCESS)
        return false;
    if (!nombre.is_double())
        return true;
    const double d = nombre.get_double();
    if (!std::isfinite(d))
        return false;
    if (d != 0.0)
        return true;
    const std::string_view mantisse = brut.substr(0, brut.find_first_of("eE"));
    return mantisse.find_first_of("123456789") == std::string_view::npos;
}

// On-demand parsing checks only what it reads: a value is walked to its end so that a malformed
// number, literal, escape or separator anywhere in it is seen.
bool valide(sj::value v, int profondeur)
{
    if (profondeur > profondeurMax)
        return false;
    sj::json_type type;
    if (v.type().get(type) != SUCCESS)
        return false;
    switch (type) {
    case sj::json_type::object: {
        sj::object objet;
        if (v.get_object().get(objet) != SUCCESS)
            return false;
        for (auto resultat : objet) {
            sj::field champ;
            std::string_view cle;
            if (std::move(resultat).get(champ) != SUCCESS || champ.unescaped_key().get(cle) != SUCCESS
                || !valide(champ.value(), profondeur + 1))
                return false;
        }
        return true;
    }
    case sj::json_type::array: {
        sj::array tableau;
        if (v.get_array().get(tableau) != SUCCESS)
            return false;
        for (auto resultat : tableau) {
            sj::value element;
            if (std::move(resultat).get(element) != SUCCESS || !valide(element, profondeur + 1))
                return false;
        }
        return true;
    }
    case sj::json_type::string: {
        std::string_view texte;
        return v.get_string().get(texte) == SUCCESS;
    }
    case sj::json_type::number: {
        sj::number nombre;
        return lireNombre(v, nombre);
    }
    case sj::json_type::boolean: {
        bool b;
        return v.get_bool().get(b) == SUCCESS;
    }
    case sj::json_type::null: {
        bool nul = false;
        return v.is_null().get(nul) == SUCCESS && nul;
    }
    }
    return false;
}

// A wanted member's value, read and checked.
bool lireValeur(sj::value v, LecteurJson::Valeur &sortie)
{
    sj::json_type type;
    if (v.type().get(type) != SUCCESS)
        return false;
    switch (type) {
    case sj::json_type::string: {
        std::string_view texte;
        if (v.get_string().get(texte) != SUCCESS)
            return false;
        sortie.type = LecteurJson::Type::Texte;
        sortie.texte = vue(texte);
        return true;
    }
    case sj::json_type::number: {
        sj::number nombre;
        if (!lireNombre(v, nombre))
            return false;
        // Integers from 2^63 up are doubles for QJsonDocument.
        if (nombre.is_int64()) {
            sortie.type = LecteurJson::Type::Entier;
            sortie.entier = nombre.get_int64();
        } else {
            sortie.type = LecteurJson::Type::Autre;
        }
        return true;
    }
    case sj::json_type::null: {
        bool nul = false;
        sortie.type = LecteurJson::Type::Null;
        return v.is_null().get(nul) == SUCCESS && nul;
    }
    default:
        sortie.type = LecteurJson::Type::Autre;
        return valide(v, 1);
    }
}

enum class Lecture { Lu, Illisible, PasUnObjet, Doublon };

int indexDe(std::string_view cle, std::span<const QByteArrayView> cles)
{
    for (size_t i = 0; i < cles.size(); ++i)
        if (vue(cles[i]) == cle)
            return int(i);
    return -1;
}

// The members of one object. `bruts` (when not empty) receives the raw bytes of wanted arrays and
// objects, which are then skipped instead of checked.
Lecture lireMembres(sj::value v, std::span<const QByteArrayView> cles, std::span<LecteurJson::Valeur> valeurs,
    std::span<std::string_view> bruts = {})
{
    for (LecteurJson::Valeur &valeur : valeurs)
        valeur = LecteurJson::Valeur();
    sj::json_type type;
    if (v.type().get(type) != SUCCESS)
        return Lecture::Illisible;
    if (type != sj::json_type::object)
        return valide(v, 0) ? Lecture::PasUnObjet : Lecture::Illisible;
    sj::object objet;
    if (v.get_object().get(objet) != SUCCESS)
        return Lecture::Illisible;
    bool doublon = false;
    for (auto resultat : objet) {
        sj::field champ;
        std::string_view cle;
        if (std::move(resultat).get(champ) != SUCCESS || champ.unescaped_key().get(cle) != SUCCESS)
            return Lecture::Illisible;
        const int i = indexDe(cle, cles);
        if (i < 0 || doublon) {
            if (!valide(champ.value(), 1))
                return Lecture::Illisible;
            continue;
        }
        LecteurJson::Valeur &cible = valeurs[size_t(i)];
        if (cible.type != LecteurJson::Type::Absent) {
            // Which of the two would the full decoder keep? Let it decide.
            doublon = true;
            if (!valide(champ.value(), 1))
                return Lecture::Illisible;
            continue;
        }
        sj::value membre = champ.value();
        sj::json_type typeMembre;
        if (!bruts.empty() && membre.type().get(typeMembre) == SUCCESS
            && (typeMembre == sj::json_type::array || typeMembre == sj::json_type::object)) {
            cible.type = LecteurJson::Type::Autre;
            std::string_view brut;
            sj::array tableau;
            sj::object sousObjet;
            const bool lu = typeMembre == sj::json_type::array
                ? membre.get_array().get(tableau) == SUCCESS && tableau.raw_json().get(brut) == SUCCESS
                : membre.get_object().get(sousObjet) == SUCCESS && sousObjet.raw_json().get(brut) == SUCCESS;
            if (!lu)
                return Lecture::Illisible;
            bruts[size_t(i)] = brut;
            continue;
        }
        if (!lireValeur(membre, cible))
            return Lecture::Illisible;
    }
    return doublon ? Lecture::Doublon : Lecture::Lu;
}

// Nothing but white space may follow the root value.
bool finDuTexte(sj::document &doc)
{
    const char *ou = nullptr;
    return doc.current_location().get(ou) != SUCCESS;
}

std::string_view sansBlancsFinaux(const char *debut, const char *fin)
{
    while (fin > debut && (fin[-1] == ' ' || fin[-1] == '\n' || fin[-1] == '\r' || fin[-1] == '\t'))
        --fin;
    return std::string_view(debut, size_t(fin - debut));
}

} // namespace

struct LecteurJson::Etat {
    sj::parser parser;
    // The text being read, followed by the padding that simdjson reads past its end.
    std::vector<char> tampon;
    std::vector<Valeur> valeurs;

    simdjson::error_code commencer(QByteArrayView json, sj::document &doc)
    {
        const size_t taille = size_t(json.size());
        if (tampon.size() < taille + simdjson::SIMDJSON_PADDING)
            tampon.resize(taille + simdjson::SIMDJSON_PADDING);
        if (taille > 0)
            std::memcpy(tampon.data(), json.data(), taille);
        std::memset(tampon.data() + taille, 0, simdjson::SIMDJSON_PADDING);
        return parser.iterate(tampon.data(), taille, tampon.size()).get(doc);
    }
};

LecteurJson::LecteurJson()
    : d(std::make_unique<Etat>())
{ }

LecteurJson::~LecteurJson() = default;

bool LecteurJson::lire(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs)
{
    Q_ASSERT(cles.size() == valeurs.size());
    sj::document doc;
    sj::value racine;
    if (d->commencer(json, doc) != SUCCESS || doc.get_value().get(racine) != SUCCESS
        || lireMembres(racine, cles, valeurs) != Lecture::Lu || !finDuTexte(doc)) {
        for (Valeur &valeur : valeurs)
            valeur = Valeur();
        return false;
    }
    return true;
}

bool LecteurJson::decouper(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs,
    std::span<QByteArrayView> bruts)
{
    Q_ASSERT(cles.size() == valeurs.size() && cles.size() == bruts.size());
    std::vector<std::string_view> parties(cles.size());
    sj::document doc;
    sj::value racine;
    if (d->commencer(json, doc) != SUCCESS || doc.get_value().get(racine) != SUCCESS
        || lireMembres(racine, cles, valeurs, parties) != Lecture::Lu || !finDuTexte(doc))
        return false;
    // The parts are handed back inside the caller's bytes, which outlive the reader's copy.
    for (size_t i = 0; i < parties.size(); ++i) {
        bruts[i] = parties[i].data()
            ? QByteArrayView(json.data() + (parties[i].data() - d->tampon.data()), qsizetype(parties[i].size()))
            : QByteArrayView();
    }
    return true;
}

LecteurJson::Erreur LecteurJson::lireTableau(
    QByteArrayView json, std::span<const QByteArrayView> cles, const Element &element)
{
    d->valeurs.resize(cles.size());
    const std::span<Valeur> valeurs(d->valeurs);
    sj::document doc;
    sj::array tableau;
    if (d->commencer(json, doc) != SUCCESS || doc.get_array().get(tableau) != SUCCESS)
        return Erreur::Illisible;
    for (auto resultat : tableau) {
        sj::value v;
        const char *debut = nullptr;
        if (std::move(resultat).get(v) != SUCCESS || doc.current_location().get(debut) != SUCCESS)
            return Erreur::Illisible;
        const Lecture lecture = lireMembres(v, cles, valeurs);
        if (lecture == Lecture::Illisible)
            return Erreur::Illisible;
        if (lecture == Lecture::PasUnObjet)
            return Erreur::PasUnObjet;
        // After the element comes "," or "]": the element's bytes end there.
        const char *fin = nullptr;
        if (doc.current_location().get(fin) != SUCCESS)
            return Erreur::Illisible;
        const std::string_view brut = sansBlancsFinaux(debut, fin);
        element(lecture == Lecture::Doublon ? std::span<const Valeur>() : std::span<const Valeur>(valeurs),
            QByteArrayView(json.data() + (brut.data() - d->tampon.data()), qsizetype(brut.size())),
            lecture == Lecture::Doublon);
    }
    if (!finDuTexte(doc))
        return Erreur::Illisible;
    return Erreur::Aucune;
}
