#pragma once

#include "core/offline/app_paths.h"

#include <QString>

#include <utility>

// Folders under one root chosen by the test (a temporary folder).
class FixedAppPaths : public AppPaths {
public:
    explicit FixedAppPaths(QString root)
        : m_root(std::move(root))
    { }
    QString applicationSupportDir() const override { return m_root + QStringLiteral("/support"); }
    QString temporaryDir() const override { return m_root + QStringLiteral("/tmp"); }

private:
    QString m_root;
};
