/*
 * Reads the class list from the repository and holds it as a QVariantList for QML; classes()
 * unpacks it again for C++ callers.
 */
#include "features/classes/application/classes_provider.h"

#include "features/classes/data/classes_repository.h"

ClassesProvider::ClassesProvider(ClassesRepository &repository, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
{ }

QList<Classe> ClassesProvider::classes() const
{
    QList<Classe> result;
    if (!hasData())
        return result;
    const QVariantList liste = data().toList();
    result.reserve(liste.size());
    for (const QVariant &classe : liste)
        result.append(classe.value<Classe>());
    return result;
}

QCoro::Task<QVariant> ClassesProvider::load()
{
    // A failure of lister() is not caught here: it passes to whoever awaits load().
    const QList<Classe> classes = co_await m_repository.lister();
    QVariantList liste;
    liste.reserve(classes.size());
    for (const Classe &classe : classes)
        liste.append(QVariant::fromValue(classe));
    co_return liste;
}
