#pragma once

#include <QString>
#include <QStringList>

class Database;

namespace velaro::server {

struct Services;

// The demo password: VELARO_DEMO_PASSWORD, or "velaro-demo" (loopback demo only).
QString demoPassword();
bool demoPasswordFromEnvironment();

// Seeds the demo school once; a database that already holds it is left unchanged.
void seedDemo(Services &services, const QString &password);

// What the demo holds, for the payment seeding.
struct DemoEtablissement {
    QString etablissementId;
    QString anneeId;
    QString utilisateurId; // the secretary who collects the payments
    QStringList inscriptionIds; // every enrolment of the active year, in a fixed order
};

// Seeds payments over several months for the enrolments of one demo establishment, inside
// the demo's transaction; called once, right after the students were created.
// Implemented in paiements_demo.cpp.
void seedDemoPayments(Services &services, const DemoEtablissement &etablissement);

} // namespace velaro::server
