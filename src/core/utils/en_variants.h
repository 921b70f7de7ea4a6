#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

// A list of records as QML reads it: each element wrapped in a QVariant.
template<typename T> QVariantList enVariants(const QList<T> &liste)
{
    QVariantList result;
    result.reserve(liste.size());
    for (const T &element : liste)
        result.append(QVariant::fromValue(element));
    return result;
}
