/*
 * Turns a student's financial situation and instalments into ready-made maps of label, tone and
 * icon or amount for QML. Each rule is a static function on the domain type, with an invokable
 * overload that unwraps a QVariant and calls it. The object holds no state, so results depend on
 * the arguments alone.
 */
#include "features/eleves/application/fiche_eleve.h"

#include "common/money_format.h"
#include "core/network/json_reader.h"
#include "features/auth/domain/droits.h"
#include "features/auth/domain/user_role.h"
#include "features/eleves/domain/eleve_detail.h"
#include "shared/components/ton.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QVariantMap badge(const QString &libelle, TonNs::Ton ton, const QString &icone)
{
    return { { u"libelle"_s, libelle }, { u"ton"_s, int(ton) }, { u"icone"_s, icone } };
}

QVariantMap chiffre(const QString &libelle, const QString &valeur, TonNs::Ton ton)
{
    return { { u"libelle"_s, libelle }, { u"valeur"_s, valeur }, { u"ton"_s, int(ton) } };
}

} // namespace

FicheEleve::FicheEleve(QObject *parent)
    : QObject(parent)
{ }

QVariantList FicheEleve::badges(const EleveDetail &d, const QString &devise)
{
    QVariantList out;
    // The class badge is left out when there is no class name, so the enrolment badge can come
    // first.
    if (d.classeNom() && !d.classeNom()->isEmpty())
        out << badge(*d.classeNom(), TonNs::Primaire, u"school"_s);
    out << (d.fraisInscriptionPayes() ? badge(u"Inscription payée"_s, TonNs::Succes, u"check_circle"_s)
                                      : badge(u"Inscription due"_s, TonNs::Alerte, u"schedule"_s));
    // An overpayment of 1 or more replaces the balance badges. Below that, a remainder gives
    // "Reste", and "À jour" needs something to have been due: with a total of 0 and nothing left
    // to pay, no balance badge appears.
    if (d.tropPercu() < 1) {
        if (d.resteAPayer() > 0)
            out << badge(u"Reste "_s + money_format::formatMontant(d.resteAPayer(), devise), TonNs::Danger,
                u"error_outline"_s);
        else if (d.totalDu() > 0)
            out << badge(u"À jour"_s, TonNs::Succes, u"verified"_s);
    } else {
        out << badge(u"Trop-perçu"_s, TonNs::Alerte, u"info_outline"_s);
    }
    return out;
}

QVariantList FicheEleve::chiffres(const EleveDetail &d, const QString &devise)
{
    QVariantList out { chiffre(
                           u"Total dû"_s, money_format::formatMontant(d.totalDu(), devise), TonNs::Neutre),
        chiffre(u"Déjà payé"_s, money_format::formatMontant(d.totalPaye(), devise), TonNs::Succes) };
    // The third figure is either the remainder or the overpayment, never both. For 50000 due and
    // 30000 paid, a remainder of 20000 shows in the danger tone; a remainder of 0 shows in the
    // success tone.
    if (d.tropPercu() < 1)
        out << chiffre(u"Reste à payer"_s, money_format::formatMontant(d.resteAPayer(), devise),
            d.resteAPayer() < 1 ? TonNs::Succes : TonNs::Danger);
    else
        out << chiffre(u"Trop-perçu"_s, money_format::formatMontant(d.tropPercu(), devise), TonNs::Alerte);
    return out;
}

double FicheEleve::progression(const EcheanceSituation &e)
{
    // Also avoids a division by zero.
    if (e.montant() == 0)
        return 1.0;
    // 2500 paid of 10000 gives 0.25, and 12000 of 10000 is held at 1.0. Converting before dividing
    // keeps the fraction of whole amounts.
    return std::clamp(double(e.montantPaye()) / double(e.montant()), 0.0, 1.0);
}

QVariantList FicheEleve::badges(const QVariant &detail, const QString &devise) const
{
    // The unwrapped value selects the static overload; passing the variant on would call this
    // method again. Null or another type gives an empty list.
    return detail.canConvert<EleveDetail>() ? badges(detail.value<EleveDetail>(), devise) : QVariantList();
}

QVariantList FicheEleve::chiffres(const QVariant &detail, const QString &devise) const
{
    return detail.canConvert<EleveDetail>() ? chiffres(detail.value<EleveDetail>(), devise) : QVariantList();
}

double FicheEleve::progression(const QVariant &echeance) const
{
    // Something that is not an instalment shows an empty bar, unlike an instalment of 0, which
    // shows a full one.
    return echeance.canConvert<EcheanceSituation>() ? progression(echeance.value<EcheanceSituation>()) : 0.0;
}

QVariantMap FicheEleve::etat(const EcheanceSituation &e)
{
    switch (e.etat()) {
    case EtatEcheance::soldee:
        return badge(u"Soldée"_s, TonNs::Succes, u"check_circle"_s);
    case EtatEcheance::echue:
        return badge(u"Échue"_s, TonNs::Danger, u"error_outline"_s);
    case EtatEcheance::aVenir:
        break;
    }
    return badge(u"À venir"_s, TonNs::Alerte, u"schedule"_s);
}

QVariantMap FicheEleve::etat(const QVariant &echeance) const
{
    return echeance.canConvert<EcheanceSituation>() ? etat(echeance.value<EcheanceSituation>())
                                                    : QVariantMap();
}

QVariantMap FicheEleve::droitsPour(const QString &roleWire) const
{
    std::optional<UserRole> role;
    try {
        // An unknown text throws and leaves the role empty, which the rights functions below
        // accept as having no role.
        role = userRoleFromWire(roleWire);
    } catch (const JsonReadError &) { }
    return { { u"voitFinance"_s, droits::voitFinance(role) }, { u"peutEcrire"_s, droits::peutEcrire(role) },
        { u"peutGererEffectifs"_s, droits::peutGererEffectifs(role) },
        { u"peutAnnulerPaiement"_s, droits::peutAnnulerPaiement(role) } };
}
