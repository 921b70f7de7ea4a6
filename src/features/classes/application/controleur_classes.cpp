/*
 * Runs the class and fee scale operations that QML asks for. Each one wraps its repository calls
 * in a coroutine lambda that turns the result into a QVariant, then hands the task and the
 * JavaScript callback to velaro::lancerPourQml. The lambdas capture nothing: they take the
 * repository by reference and the rest by value, because a coroutine keeps its parameters in its
 * own frame, while the captures of a temporary lambda end with that lambda.
 */
#include "features/classes/application/controleur_classes.h"

#include "core/utils/rappel_qml.h"
#include "features/classes/data/classes_repository.h"

using namespace Qt::StringLiterals;

namespace {

QVariantList versListe(const QList<Classe> &classes)
{
    QVariantList out;
    for (const Classe &c : classes)
        out.append(QVariant::fromValue(c));
    return out;
}

} // namespace

ControleurClasses::ControleurClasses(ClassesRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{ }

// " 30 " gives 30, while "", "12,5", "0" and "-4" all give nullopt.
std::optional<qint64> ControleurClasses::capaciteCreation(const QString &texte)
{
    bool ok = false;
    const qint64 capacite = texte.trimmed().toLongLong(&ok);
    if (!ok || capacite < 1)
        return std::nullopt;
    return capacite;
}

// Equality is tested first, so 0 out of 0 reads as applied to 0 classes, not as a failure. Out of
// 3 targets, 3 gives the short sentence, 0 the "aucune" one and 2 gives "2 classe(s) sur 3".
QString ControleurClasses::messageDuplication(int appliquees, int demandees)
{
    if (appliquees == demandees)
        return u"Barème appliqué à "_s + QString::number(appliquees) + u" classe(s)."_s;
    if (appliquees == 0)
        return u"Le barème n’a été appliqué à aucune des "_s + QString::number(demandees) + u" classe(s)."_s;
    return u"Barème appliqué à "_s + QString::number(appliquees) + u" classe(s) sur "_s
        + QString::number(demandees) + u"."_s;
}

void ControleurClasses::lister(const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot) -> QCoro::Task<QVariant> {
            co_return versListe(co_await depot.lister());
        }(m_repository),
        rappel);
}

void ControleurClasses::creer(const QString &nom, const QString &capaciteTexte, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot, QString nom, std::optional<qint64> capacite) -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await depot.creer(std::move(nom), capacite));
        }(m_repository, nom.trimmed(), capaciteCreation(capaciteTexte)),
        rappel);
}

void ControleurClasses::supprimer(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_await depot.supprimer(std::move(id));
            co_return QVariant();
        }(m_repository, id),
        rappel);
}

void ControleurClasses::chargerDetail(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            // The three reads run one after the other and the first failure ends the coroutine, so
            // QML gets the complete map or an error, never a part of it.
            const Classe classe = co_await depot.obtenir(id);
            const QList<Classe> classes = co_await depot.lister();
            const QList<Echeance> echeances = co_await depot.listerEcheances(id);
            QVariantList liste;
            for (const Echeance &e : echeances)
                liste.append(QVariant::fromValue(e));
            QVariantMap out;
            out.insert(u"classe"_s, QVariant::fromValue(classe));
            out.insert(u"classes"_s, versListe(classes));
            out.insert(u"echeances"_s, liste);
            co_return out;
        }(m_repository, id),
        rappel);
}

void ControleurClasses::dupliquerVersPlusieurs(
    const QVariantList &cibles, const QString &sourceId, const QJSValue &rappel)
{
    // The repository works on ids alone, so the names are kept aside by id to label its results
    // afterwards. The ids stay in the order of cibles.
    QStringList ids;
    QHash<QString, QString> noms;
    for (const QVariant &cible : cibles) {
        const QVariantMap m = cible.toMap();
        ids.append(m.value(u"id"_s).toString());
        noms.insert(ids.last(), m.value(u"nom"_s).toString());
    }
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot, QStringList ids, QHash<QString, QString> noms,
            QString sourceId) -> QCoro::Task<QVariant> {
            const QList<ClassesRepository::ResultatDuplication> resultats
                = co_await depot.dupliquerVersPlusieurs(ids, std::move(sourceId));
            QVariantList liste;
            int appliquees = 0;
            for (const ClassesRepository::ResultatDuplication &r : resultats) {
                appliquees += r.applique ? 1 : 0;
                QVariantMap m;
                m.insert(u"id"_s, r.classeId);
                m.insert(u"nom"_s, noms.value(r.classeId));
                m.insert(u"applique"_s, r.applique);
                m.insert(u"message"_s, r.message);
                liste.append(m);
            }
            QVariantMap out;
            out.insert(u"resultats"_s, liste);
            // A refused target is an entry with applique false, not a failed call, so QML has to
            // read this flag. The count is taken against the results, one per target.
            out.insert(u"toutes"_s, appliquees == resultats.size());
            out.insert(u"message"_s, messageDuplication(appliquees, int(resultats.size())));
            co_return out;
        }(m_repository, ids, noms, sourceId),
        rappel);
}
