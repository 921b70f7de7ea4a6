/*
 * Checks how EtatSession derives the currency, the establishment name and formatted amounts from
 * the AuthState given to appliquer. A table of states covers an establishment with a currency, one
 * with an empty currency, a user without establishment and a signed-out session. A last test
 * counts the change signals.
 */
#include "features/auth/application/auth_state.h"
#include "features/auth/application/etat_session.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a signed-in state whose user takes its establishment id from the context, so the two
// cannot disagree; without a context both are empty.
AuthState connecte(std::optional<EtablissementContexte> contexte)
{
    User user(u"u1"_s, contexte ? std::optional(contexte->id()) : std::nullopt, u"Awa Diallo"_s,
        u"awa@ecole.test"_s, std::nullopt, UserRole::secretaire, true, false, false, contexte);
    return AuthState(AuthStatus::authenticated, u"jeton"_s, user);
}

} // namespace

class EtatSessionTest : public QObject {
    Q_OBJECT

private slots:
    void suitLaSession_data()
    {
        QTest::addColumn<AuthState>("state");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("montant");

        const EtablissementContexte xaf(u"e1"_s, u"Lycée Soleil"_s, u"XAF"_s);
        QTest::newRow("devise de l’établissement")
            << connecte(xaf) << u"XAF"_s << u"Lycée Soleil"_s << u"12\u202F500 F CFA"_s;
        // An empty currency falls back to XOF. XAF and XOF are both written "F CFA", so the amount
        // column is the same in every row and only the devise column tells them apart.
        QTest::newRow("devise vide") << connecte(EtablissementContexte(u"e2"_s, u"École"_s, QString()))
                                     << u"XOF"_s << u"École"_s << u"12\u202F500 F CFA"_s;
        QTest::newRow("sans contexte") << connecte(std::nullopt) << u"XOF"_s << QString() << u"12\u202F500 F CFA"_s;
        QTest::newRow("déconnecté") << AuthState::signedOut() << u"XOF"_s << QString() << u"12\u202F500 F CFA"_s;
    }

    void suitLaSession()
    {
        QFETCH(AuthState, state);
        QFETCH(QString, devise);
        QFETCH(QString, nom);
        QFETCH(QString, montant);

        EtatSession etat;
        // Start from another establishment, so that every row changes something.
        etat.appliquer(connecte(EtablissementContexte(u"e0"_s, u"Autre"_s, u"GNF"_s)));
        etat.appliquer(state);
        QCOMPARE(etat.devise(), devise);
        QCOMPARE(etat.nomEtablissement(), nom);
        // 12500 must come out as 12, a narrow no-break space (U+202F), then 500 and the unit. An
        // ordinary space would not compare equal.
        QCOMPARE(etat.formatMontant(12500), montant);
    }

    void neNotifieQueCeQuiChange()
    {
        EtatSession etat;
        // The spies must be connected before appliquer, or they would miss its signals.
        QSignalSpy devise(&etat, &EtatSession::deviseChanged);
        QSignalSpy nom(&etat, &EtatSession::nomEtablissementChanged);
        // No currency is passed here, and devise must not be announced as changed. The name does
        // move from its initial value to the new one, which gives exactly one signal.
        etat.appliquer(connecte(EtablissementContexte(u"e1"_s, u"Lycée Soleil"_s)));
        QCOMPARE(devise.count(), 0);
        QCOMPARE(nom.count(), 1);
    }
};

QTEST_GUILESS_MAIN(EtatSessionTest)
#include "etat_session_test.moc"
