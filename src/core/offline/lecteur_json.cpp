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

bool blanc(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

const char *apresBlancs(const char *p, const char *fin)
{
    while (p < fin && blanc(*p))
        ++p;
    return p;
}

// Just past the closing quote of the string whose content starts at `p`; nullptr when the text ends
// first. memchr finds the quotes; one preceded by an odd run of backslashes is escaped.
const char *apresChaine(const char *p, const char *fin)
{
    while (p < fin) {
        const auto *guillemet = static_cast<const char *>(std::memchr(p, '"', size_t(fin - p)));
        if (!guillemet)
            return nullptr;
        const char *q = guillemet;
        while (q > p && q[-1] == '\\')
            --q;
        if ((guillemet - q) % 2 == 0)
            return guillemet + 1;
        p = guillemet + 1;
    }
    return nullptr;
}

// Where the value starting at `p` ends: brackets matched outside strings, a string to its closing
// quote, anything else up to the next separator. Nothing is checked here: simdjson reads the value
// afterwards, and a value cut at the wrong place (only in a malformed text) fails that reading.
const char *apresValeur(const char *p, const char *fin)
{
    if (p >= fin)
        return nullptr;
    if (*p == '"')
        return apresChaine(p + 1, fin);
    if (*p != '{' && *p != '[') {
        while (p < fin && *p != ',' && *p != '}' && *p != ']' && !blanc(*p))
            ++p;
        return p;
    }
    int profondeur = 0;
    while (p < fin) {
        switch (*p) {
        case '"':
            p = apresChaine(p + 1, fin);
            if (!p)
                return nullptr;
            continue;
        case '{':
        case '[':
            ++profondeur;
            break;
        case '}':
        case ']':
            if (--profondeur == 0)
                return p + 1;
            break;
        default:
            break;
        }
        ++p;
    }
    return nullptr;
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

    // One element of an array, alone: its members when it is an object, otherwise whether it is
    // well-formed (PasUnObjet) or not.
    Lecture lireElement(QByteArrayView element)
    {
        const std::span<Valeur> sortie(valeurs);
        sj::document doc;
        if (element.startsWith('{')) {
            sj::value v;
            if (commencer(element, doc) != SUCCESS || doc.get_value().get(v) != SUCCESS)
                return Lecture::Illisible;
            const Lecture lecture = lireMembres(v, cles, sortie);
            return lecture == Lecture::Illisible || finDuTexte(doc) ? lecture : Lecture::Illisible;
        }
        // simdjson reads a lone number or literal only as a document, not as a value: inside brackets
        // it is one.
        QByteArray entre;
        entre.reserve(element.size() + 2);
        entre.append('[').append(element).append(']');
        sj::array tableau;
        if (commencer(entre, doc) != SUCCESS || doc.get_array().get(tableau) != SUCCESS)
            return Lecture::Illisible;
        int vus = 0;
        for (auto resultat : tableau) {
            sj::value v;
            if (std::move(resultat).get(v) != SUCCESS || ++vus > 1 || !valide(v, 0))
                return Lecture::Illisible;
        }
        return vus == 1 && finDuTexte(doc) ? Lecture::PasUnObjet : Lecture::Illisible;
    }

    std::span<const QByteArrayView> cles;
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

// The answers split here are tens of megabytes, almost all of it inside the wanted arrays: those are
// found by matching brackets, without simdjson's index of the whole text (a second copy of it, and an
// index four times its size). What remains of the object, the members not wanted and the wanted
// members that are not arrays or objects, is rebuilt as a small object from its own bytes and read by
// simdjson, which checks it as before. A key written with an escape goes to the full reading.
bool LecteurJson::decouper(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs,
    std::span<QByteArrayView> bruts)
{
    Q_ASSERT(cles.size() == valeurs.size() && cles.size() == bruts.size());
    for (QByteArrayView &brut : bruts)
        brut = QByteArrayView();
    const char *const fin = json.data() + json.size();
    const char *p = apresBlancs(json.data(), fin);
    if (p == fin || *p != '{')
        return false;
    p = apresBlancs(p + 1, fin);
    QByteArray reste("{");
    std::vector<bool> vus(cles.size(), false);
    for (bool suite = p < fin && *p != '}'; suite;) {
        if (p == fin || *p != '"')
            return false;
        const char *const debutCle = p;
        p = apresChaine(p + 1, fin);
        if (!p)
            return false;
        const QByteArrayView cle(debutCle + 1, p - debutCle - 2);
        if (cle.contains('\\'))
            return decouperEnEntier(json, cles, valeurs, bruts);
        p = apresBlancs(p, fin);
        if (p == fin || *p != ':')
            return false;
        const char *const debutValeur = apresBlancs(p + 1, fin);
        const char *const finValeur = apresValeur(debutValeur, fin);
        if (!finValeur || finValeur == debutValeur)
            return false;
        p = apresBlancs(finValeur, fin);
        suite = p < fin && *p == ',';
        if (suite)
            p = apresBlancs(p + 1, fin);
        const int i = indexDe(vue(cle), cles);
        if (i >= 0) {
            if (vus[size_t(i)])
                return false; // a wanted key twice: which one would the full decoder keep?
            vus[size_t(i)] = true;
            if (*debutValeur == '[' || *debutValeur == '{') {
                bruts[size_t(i)] = QByteArrayView(debutValeur, finValeur - debutValeur);
                continue;
            }
        }
        if (reste.size() > 1)
            reste.append(',');
        reste.append(QByteArrayView(debutCle, finValeur - debutCle));
    }
    if (p == fin || *p != '}' || apresBlancs(p + 1, fin) != fin)
        return false;
    reste.append('}');
    sj::document doc;
    sj::value racine;
    if (d->commencer(reste, doc) != SUCCESS || doc.get_value().get(racine) != SUCCESS
        || lireMembres(racine, cles, valeurs) != Lecture::Lu || !finDuTexte(doc))
        return false;
    for (size_t i = 0; i < cles.size(); ++i) {
        if (!bruts[i].isNull())
            valeurs[i].type = Type::Autre;
    }
    return true;
}

bool LecteurJson::decouperEnEntier(QByteArrayView json, std::span<const QByteArrayView> cles,
    std::span<Valeur> valeurs, std::span<QByteArrayView> bruts)
{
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

// Each element is found by matching brackets and read alone: simdjson then works on a few hundred
// bytes that stay in the cache, however long the array.
LecteurJson::Erreur LecteurJson::lireTableau(
    QByteArrayView json, std::span<const QByteArrayView> cles, const Element &element)
{
    d->valeurs.resize(cles.size());
    d->cles = cles;
    const std::span<const Valeur> valeurs(d->valeurs);
    const char *const fin = json.data() + json.size();
    const char *p = apresBlancs(json.data(), fin);
    if (p == fin || *p != '[')
        return Erreur::Illisible;
    p = apresBlancs(p + 1, fin);
    for (bool suite = p < fin && *p != ']'; suite;) {
        const char *const finElement = apresValeur(p, fin);
        if (!finElement || finElement == p)
            return Erreur::Illisible;
        const QByteArrayView brut(p, finElement - p);
        switch (d->lireElement(brut)) {
        case Lecture::Illisible:
            return Erreur::Illisible;
        case Lecture::PasUnObjet:
            return Erreur::PasUnObjet;
        case Lecture::Doublon:
            element(std::span<const Valeur>(), brut, true);
            break;
        case Lecture::Lu:
            element(valeurs, brut, false);
            break;
        }
        p = apresBlancs(finElement, fin);
        suite = p < fin && *p == ',';
        if (suite)
            p = apresBlancs(p + 1, fin);
    }
    if (p == fin || *p != ']' || apresBlancs(p + 1, fin) != fin)
        return Erreur::Illisible;
    return Erreur::Aucune;
}
