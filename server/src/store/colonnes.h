#pragma once

#include "common/database.h"

#include <QJsonValue>

namespace velaro::server {

// A text column as a JSON answer gives it: null when the column is NULL.
inline QJsonValue texteOuNull(const Statement &st, int col)
{
    return st.isNull(col) ? QJsonValue(QJsonValue::Null) : QJsonValue(st.columnText(col));
}

} // namespace velaro::server
