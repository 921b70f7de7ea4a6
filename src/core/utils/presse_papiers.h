#pragma once

#include <QString>
#include <QUrl>

// The desktop's clipboard. Tests use a copy in memory instead.
class PressePapiers {
public:
    virtual ~PressePapiers();
    virtual QString texte() const = 0;
    virtual void definirTexte(const QString &texte) = 0;
};

class PressePapiersSysteme : public PressePapiers {
public:
    QString texte() const override;
    void definirTexte(const QString &texte) override;
};

// Hands an address (a "mailto:" one) to the desktop. Tests record it instead.
class OuvreurLiens {
public:
    virtual ~OuvreurLiens();
    // False when the desktop has nothing to open it with.
    virtual bool ouvrir(const QUrl &adresse) = 0;
};

class OuvreurLiensSysteme : public OuvreurLiens {
public:
    bool ouvrir(const QUrl &adresse) override;
};
