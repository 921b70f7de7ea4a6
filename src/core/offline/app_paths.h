#pragma once

#include <QString>

// Where the application keeps its per-user files. Tests hand in a temporary folder.
class AppPaths {
public:
    virtual ~AppPaths() = default;
    // The per-user application support folder (it may not exist yet).
    virtual QString applicationSupportDir() const = 0;
    // A per-user folder for short-lived files.
    virtual QString temporaryDir() const = 0;
};

// The platform's folders (QStandardPaths).
class StandardAppPaths : public AppPaths {
public:
    QString applicationSupportDir() const override;
    QString temporaryDir() const override;
};
