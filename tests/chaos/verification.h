#pragma once

#include <QString>

struct OptionsVerification {
    QString dossier;
    QString journal;
    QString baseServeur;
};

// Reads the journal, the server's database and the drivers' local stores (all read-only) and prints
// every fault found, then one line "bilan: receipts R, lost L, doubled D, stuck S, totals T".
//  - lost: a journaled receipt with no payment of its id on the server, or with another amount or
//    mode, or a confirmed cancellation the server does not show;
//  - doubled: a marker (one per intention) on more than one payment, on the server or in a store;
//  - stuck: an outbox row still pending that the server never refused (a refusal leaves its text,
//    listed as "refusé" with it; conflicts are listed too, with their reason);
//  - totals: an enrolment whose non-cancelled payments do not add up the same on the server and in
//    the secretary's store, a payment allocated beyond its amount, an instalment paid beyond its due.
// Returns 0 when L, D, S and T are 0, 1 otherwise, 2 when a file cannot be read.
int verifier(const OptionsVerification &options);
