#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

struct OptionsTravail {
    QString dossier;
    QString journal;
    QUrl serveur;
    quint32 graine = 1;
    int operations = 5;
    // After the operations: synchronise until the outboxes are empty or hold refused rows only.
    bool converger = false;
};

// Plays a cashier (the demo secretary collects, the demo admin cancels) through the payments
// repository, the way the application does. Returns the process's exit status.
QCoro::Task<int> travailler(OptionsTravail options);
