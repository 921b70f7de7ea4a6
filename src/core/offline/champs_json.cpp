/*
 * Scans JSON bytes once, checking the syntax and recording only the wanted top-level members.
 * lire() resets the outputs and runs a Lecteur: objetRacine() goes through objet(), suite() and
 * membre() to valeur(), which recurses into nested containers. They share one cursor, m_p, that
 * only moves forward, so a false result ends the whole reading. Texts come back as views into the
 * input, which must outlive them.
 */
#include "core/offline/champs_json.h"

#include <limits>

namespace ChampsJson {
namespace {

// Well below QJsonDocument's own limit; deeper rows go to the full decoder.
constexpr int profondeurMax = 64;

class Lecteur {
public:
    explicit Lecteur(QByteArrayView json)
        : m_p(json.data())
        , m_fin(json.data() + json.size())
    { }

    bool objetRacine(std::span<const QByteArrayView> cles, std::span<Valeur> valeurs)
    {
        blancs();
        if (!objet(0, cles, valeurs))
            return false;
        // Only white space may follow the closing brace; other trailing bytes leave m_p short of
        // m_fin and decline the text.
        blancs();
        return m_p == m_fin;
    }

private:
    void blancs()
    {
        while (m_p < m_fin && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Consumes c only on a match, so after false the cursor has not moved and another character
    // can be tried.
    bool car(char c)
    {
        if (m_p < m_fin && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // May stop after a matching prefix, since its callers give up on false. It does not look past
    // the word: "trueX" passes here and fails at the next separator check.
    bool mot(const char *m)
    {
        for (; *m; ++m)
            if (!car(*m))
                return false;
        return true;
    }

    static bool hex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // One UTF-8 sequence starting at a byte >= 0x80: no overlong forms, surrogates or values past
    // U+10FFFF, as the JSON parser requires.
    bool sequenceUtf8()
    {
        const auto b0 = uchar(*m_p);
        int suite;
        // These bounds apply to the second byte only, later ones take 80 to BF. E0 80 80 is
        // overlong and fails because 80 is below A0; ED A0 80 is a surrogate and fails because A0
        // is above 9F.
        uchar min = 0x80, max = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            suite = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            suite = 2;
            if (b0 == 0xE0)
                min = 0xA0;
            else if (b0 == 0xED)
                max = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            suite = 3;
            if (b0 == 0xF0)
                min = 0x90;
            else if (b0 == 0xF4)
                max = 0x8F;
        } else {
            return false;
        }
        // The sequence needs suite + 1 bytes: with suite = 2 and two bytes left, 2 <= 2 declines.
        if (m_fin - m_p <= suite)
            return false;
        for (int i = 1; i <= suite; ++i) {
            const auto b = uchar(m_p[i]);
            if (b < (i == 1 ? min : 0x80) || b > (i == 1 ? max : 0xBF))
                return false;
        }
        m_p += suite + 1;
        return true;
    }

    // On success contenu is the raw bytes between the quotes, and echappe warns that they still
    // hold escapes and are not the final text.
    bool texte(QByteArrayView &contenu, bool &echappe)
    {
        if (!car('"'))
            return false;
        const char *debut = m_p;
        echappe = false;
        while (m_p < m_fin) {
            const auto c = uchar(*m_p);
            if (c == '"') {
                contenu = QByteArrayView(debut, m_p - debut);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                echappe = true;
                if (++m_p == m_fin)
                    return false;
                const char e = *m_p++;
                if (e == 'u') {
                    // Checked before the loop, which advances without testing the end.
                    if (m_fin - m_p < 4)
                        return false;
                    for (int i = 0; i < 4; ++i)
                        if (!hex(*m_p++))
                            return false;
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r'
                    && e != 't') {
                    return false;
                }
            } else if (c >= 0x80) {
                if (!sequenceUtf8())
                    return false;
            } else {
                ++m_p;
            }
        }
        return false;
    }

    static bool chiffre(char c) { return c >= '0' && c <= '9'; }

    // With a null v only the syntax is checked; otherwise v becomes Entier or Autre.
    bool nombre(Valeur *v)
    {
        const bool negatif = car('-');
        const char *chiffres = m_p;
        // A leading zero stands alone: in 012 the 1 is left unread, and the caller then finds no
        // separator.
        if (car('0')) {
        } else if (m_p < m_fin && *m_p >= '1' && *m_p <= '9') {
            while (m_p < m_fin && chiffre(*m_p))
                ++m_p;
        } else {
            return false;
        }
        const char *finEntier = m_p;
        bool entier = true;
        if (car('.')) {
            entier = false;
            if (m_p == m_fin || !chiffre(*m_p))
                return false;
            while (m_p < m_fin && chiffre(*m_p))
                ++m_p;
        }
        if (m_p < m_fin && (*m_p == 'e' || *m_p == 'E')) {
            entier = false;
            ++m_p;
            if (!car('+'))
                car('-');
            if (m_p == m_fin || !chiffre(*m_p))
                return false;
            while (m_p < m_fin && chiffre(*m_p))
                ++m_p;
        }
        if (!v)
            return true;
        // The result unless the integer path below completes, so 1.0 and 1e3 are Autre although
        // their values are whole.
        v->type = Type::Autre;
        if (!entier)
            return true;
        // Accumulated as a negative number so that the lowest 64-bit value fits.
        qint64 n = 0;
        for (const char *c = chiffres; c < finEntier; ++c) {
            const int d = *c - '0';
            // Tests before multiplying, as signed overflow is undefined. With n at
            // -922337203685477580, d = 8 gives exactly the lowest value and passes, while d = 9
            // raises the bound to -922337203685477579 and the number stays Autre.
            if (n < (std::numeric_limits<qint64>::min() + d) / 10)
                return true;
            n = n * 10 - d;
        }
        if (!negatif) {
            // 9223372036854775808 without a sign reaches the lowest value, whose negation does not
            // fit.
            if (n == std::numeric_limits<qint64>::min())
                return true;
            n = -n;
        }
        v->type = Type::Entier;
        v->entier = n;
        return true;
    }

    // A value; v (when given) receives what it is.
    bool valeur(int profondeur, Valeur *v)
    {
        if (m_p == m_fin)
            return false;
        switch (*m_p) {
        case '"': {
            QByteArrayView contenu;
            bool echappe;
            if (!texte(contenu, echappe))
                return false;
            if (v) {
                // A view cannot hold the decoded text, so a wanted member with escapes is
                // declined; elsewhere they are accepted.
                if (echappe)
                    return false;
                v->type = Type::Texte;
                v->texte = contenu;
            }
            return true;
        }
        case '{':
            if (v)
                v->type = Type::Autre;
            // Empty spans mean nested keys are checked but never matched: in {"a":{"id":1}} a
            // wanted id stays Absent.
            return objet(profondeur + 1, {}, {});
        case '[':
            if (v)
                v->type = Type::Autre;
            return tableau(profondeur + 1);
        case 't':
            if (v)
                v->type = Type::Autre;
            return mot("true");
        case 'f':
            if (v)
                v->type = Type::Autre;
            return mot("false");
        case 'n':
            if (v)
                v->type = Type::Null;
            return mot("null");
        default:
            return nombre(v);
        }
    }

    // "[" or "{", elements separated by commas, then the closing character.
    template<typename Element> bool suite(int profondeur, char ouvrant, char fermant, Element element)
    {
        // The root is depth 0, so 64 levels below it pass and the next is declined, which also
        // bounds the recursion.
        if (profondeur > profondeurMax || !car(ouvrant))
            return false;
        blancs();
        if (car(fermant))
            return true;
        // After a comma an element is required, so [1,] fails when the element meets the bracket.
        for (;;) {
            blancs();
            if (!element())
                return false;
            blancs();
            if (car(fermant))
                return true;
            if (!car(','))
                return false;
        }
    }

    bool tableau(int profondeur)
    {
        return suite(profondeur, '[', ']', [&] { return valeur(profondeur, nullptr); });
    }

    bool objet(int profondeur, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs)
    {
        return suite(profondeur, '{', '}', [&] { return membre(profondeur, cles, valeurs); });
    }

    bool membre(int profondeur, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs)
    {
        QByteArrayView cle;
        bool echappe;
        if (!texte(cle, echappe))
            return false;
        // An escaped key may spell a wanted one.
        if (echappe && !cles.empty())
            return false;
        Valeur *cible = nullptr;
        for (size_t i = 0; i < cles.size(); ++i) {
            if (cles[i] == cle) {
                // Each value read successfully sets a type other than Absent, so a first
                // occurrence that was null also counts as seen.
                if (valeurs[i].type != Type::Absent)
                    return false; // which of the two would the decoder keep?
                cible = &valeurs[i];
                break;
            }
        }
        blancs();
        if (!car(':'))
            return false;
        blancs();
        return valeur(profondeur, cible);
    }

    const char *m_p;
    const char *m_fin;
};

} // namespace

bool lire(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs)
{
    Q_ASSERT(cles.size() == valeurs.size());
    // Clears results of an earlier call, which would otherwise look like duplicates. After a false
    // return the slots may hold members read before the failure.
    for (Valeur &v : valeurs)
        v = Valeur();
    return Lecteur(json).objetRacine(cles, valeurs);
}

} // namespace ChampsJson
