/*
 * Creates the server's tables, indexes and triggers and brings an existing database up to the
 * current schema version. The base script describes version 1 of the tables that migrations
 * extend, and numbered migrations then add columns and tables to it, on a new database as on an
 * old one. Triggers in the script keep yearly totals in step with the balances and note which
 * balances, student keys and collection days must be computed again. The version row decides which
 * migrations run, and it is written in the same transaction as their changes.
 */
#include "store/schema.h"

#include "common/database.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

// Synced rows carry `seq` (the establishment's change sequence at their last write) and
// `updated_at`; a pull returns the rows whose seq is above the client's cursor.
static const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);

-- "type", "plan", "statut_abonnement", "suspendu_at" and "logo_fichier" are added by migration 2.
CREATE TABLE IF NOT EXISTS etablissements (
    id TEXT PRIMARY KEY,
    nom TEXT NOT NULL,
    devise TEXT NOT NULL DEFAULT 'XOF',
    logo_url TEXT,
    adresse TEXT,
    telephone TEXT,
    email TEXT,
    actif INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS utilisateurs (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL COLLATE NOCASE UNIQUE,
    matricule TEXT COLLATE NOCASE UNIQUE,
    nom_complet TEXT NOT NULL,
    mot_de_passe TEXT NOT NULL,
    super_admin INTEGER NOT NULL DEFAULT 0,
    actif INTEGER NOT NULL DEFAULT 1,
    doit_changer_mdp INTEGER NOT NULL DEFAULT 0,
    dernier_etablissement_id TEXT REFERENCES etablissements(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS adhesions (
    utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('ADMIN','GERANT','SECRETAIRE','DIRECTEUR_ETUDES','SURVEILLANT','ENSEIGNANT')),
    actif INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    PRIMARY KEY (utilisateur_id, etablissement_id)
);
CREATE INDEX IF NOT EXISTS ix_adhesions_etab ON adhesions(etablissement_id);

-- One row per sign-in; rotating refresh tokens and access tokens hang under it, so that
-- logout or a password change can revoke everything issued to that sign-in.
CREATE TABLE IF NOT EXISTS sessions (
    id TEXT PRIMARY KEY,
    utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
    etablissement_id TEXT REFERENCES etablissements(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    revoked_at TEXT
);

CREATE TABLE IF NOT EXISTS jetons_refresh (
    hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    expire_at INTEGER NOT NULL,
    utilise_at TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_jetons_refresh_session ON jetons_refresh(session_id);

CREATE TABLE IF NOT EXISTS jetons_acces (
    hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    expire_at INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_jetons_acces_session ON jetons_acces(session_id);

-- Per-establishment counters: "seq" (change sequence), "recu" (receipt numbers),
-- "matricule" (student numbers).
CREATE TABLE IF NOT EXISTS compteurs (
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    cle TEXT NOT NULL,
    valeur INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (etablissement_id, cle)
);

CREATE TABLE IF NOT EXISTS annees (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    libelle TEXT NOT NULL,
    date_debut TEXT NOT NULL,
    date_fin TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 0,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_annees_active ON annees(etablissement_id) WHERE active = 1;
CREATE INDEX IF NOT EXISTS ix_annees_seq ON annees(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS classes (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    annee_id TEXT NOT NULL REFERENCES annees(id),
    nom TEXT NOT NULL,
    niveau TEXT,
    capacite INTEGER CHECK (capacite IS NULL OR capacite > 0),
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_classes_annee ON classes(annee_id);
CREATE INDEX IF NOT EXISTS ix_classes_seq ON classes(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS lignes_facturation (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    annee_id TEXT NOT NULL REFERENCES annees(id),
    libelle TEXT NOT NULL,
    code TEXT,
    type TEXT NOT NULL DEFAULT 'AUTRE' CHECK (type IN ('INSCRIPTION','SCOLARITE','AUTRE')),
    portee TEXT NOT NULL DEFAULT 'ETABLISSEMENT' CHECK (portee IN ('ETABLISSEMENT','CLASSES')),
    differencie_par_classe INTEGER NOT NULL DEFAULT 0,
    obligatoire INTEGER NOT NULL DEFAULT 1,
    recurrence TEXT NOT NULL DEFAULT 'AUCUNE' CHECK (recurrence IN ('AUCUNE','MENSUELLE')),
    recurrence_jour INTEGER CHECK (recurrence_jour IS NULL OR recurrence_jour BETWEEN 1 AND 28),
    ordre_imputation INTEGER,
    ordre_affichage INTEGER NOT NULL DEFAULT 1,
    actif INTEGER NOT NULL DEFAULT 1,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_lignes_annee ON lignes_facturation(annee_id);
CREATE INDEX IF NOT EXISTS ix_lignes_seq ON lignes_facturation(etablissement_id, seq);

-- Classes targeted by a line whose scope is "CLASSES".
CREATE TABLE IF NOT EXISTS lignes_facturation_classes (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    ligne_facturation_id TEXT NOT NULL REFERENCES lignes_facturation(id) ON DELETE CASCADE,
    classe_id TEXT NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (ligne_facturation_id, classe_id)
);
CREATE INDEX IF NOT EXISTS ix_lfc_seq ON lignes_facturation_classes(etablissement_id, seq);

-- Instalments: classe_id is set for lines differentiated by class, NULL otherwise.
CREATE TABLE IF NOT EXISTS echeances (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    ligne_facturation_id TEXT NOT NULL REFERENCES lignes_facturation(id) ON DELETE CASCADE,
    classe_id TEXT REFERENCES classes(id) ON DELETE CASCADE,
    ordre INTEGER NOT NULL CHECK (ordre >= 1),
    libelle TEXT NOT NULL,
    montant INTEGER NOT NULL CHECK (montant >= 0),
    date_limite TEXT NOT NULL,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_echeances_ordre ON echeances(ligne_facturation_id, ifnull(classe_id, ''), ordre);
CREATE INDEX IF NOT EXISTS ix_echeances_classe ON echeances(classe_id);
CREATE INDEX IF NOT EXISTS ix_echeances_seq ON echeances(etablissement_id, seq);

-- The month that a monthly recurrence filled with each instalment it made ("YYYY-MM"), so
-- that asking again for the same months adds nothing. Server-side only, never pulled.
CREATE TABLE IF NOT EXISTS echeances_recurrence (
    echeance_id TEXT PRIMARY KEY REFERENCES echeances(id) ON DELETE CASCADE,
    ligne_facturation_id TEXT NOT NULL REFERENCES lignes_facturation(id) ON DELETE CASCADE,
    mois TEXT NOT NULL,
    UNIQUE (ligne_facturation_id, mois)
);

CREATE TABLE IF NOT EXISTS eleves (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    matricule TEXT NOT NULL,
    nom TEXT NOT NULL,
    prenom TEXT NOT NULL,
    sexe TEXT CHECK (sexe IS NULL OR sexe IN ('M','F')),
    date_naissance TEXT,
    photo_url TEXT,
    parent_nom TEXT NOT NULL,
    parent_telephone TEXT NOT NULL,
    parent_lien TEXT,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (etablissement_id, matricule)
);
CREATE INDEX IF NOT EXISTS ix_eleves_seq ON eleves(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS inscriptions (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    eleve_id TEXT NOT NULL REFERENCES eleves(id) ON DELETE CASCADE,
    classe_id TEXT NOT NULL REFERENCES classes(id),
    annee_id TEXT NOT NULL REFERENCES annees(id),
    date_inscription TEXT NOT NULL,
    statut TEXT NOT NULL DEFAULT 'INSCRIT' CHECK (statut IN ('INSCRIT','SORTI')),
    numero_dossier INTEGER,
    mode_acces TEXT,
    date_sortie TEXT,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (eleve_id, annee_id)
);
CREATE INDEX IF NOT EXISTS ix_inscriptions_classe ON inscriptions(classe_id, statut);
CREATE INDEX IF NOT EXISTS ix_inscriptions_seq ON inscriptions(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS souscriptions_frais (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    inscription_id TEXT NOT NULL REFERENCES inscriptions(id) ON DELETE CASCADE,
    ligne_facturation_id TEXT NOT NULL REFERENCES lignes_facturation(id) ON DELETE CASCADE,
    actif INTEGER NOT NULL DEFAULT 1,
    date_debut TEXT NOT NULL,
    date_fin TEXT,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (inscription_id, ligne_facturation_id)
);
CREATE INDEX IF NOT EXISTS ix_souscriptions_seq ON souscriptions_frais(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS paiements (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    inscription_id TEXT NOT NULL REFERENCES inscriptions(id),
    numero_recu TEXT NOT NULL,
    montant INTEGER NOT NULL CHECK (montant > 0),
    mode TEXT NOT NULL CHECK (mode IN ('ESPECES','MOBILE_MONEY','VIREMENT','CHEQUE')),
    reference_externe TEXT,
    montant_remis INTEGER,
    monnaie INTEGER,
    date_paiement TEXT NOT NULL,
    statut TEXT NOT NULL DEFAULT 'VALIDE' CHECK (statut IN ('VALIDE','ANNULE')),
    motif_annulation TEXT,
    annule_at TEXT,
    ligne_facturation_ciblee_id TEXT REFERENCES lignes_facturation(id),
    utilisateur_id TEXT REFERENCES utilisateurs(id) ON DELETE SET NULL,
    client_mutation_id TEXT,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (etablissement_id, numero_recu)
);
CREATE INDEX IF NOT EXISTS ix_paiements_inscription ON paiements(inscription_id);
CREATE INDEX IF NOT EXISTS ix_paiements_date ON paiements(etablissement_id, date_paiement);
CREATE INDEX IF NOT EXISTS ix_paiements_seq ON paiements(etablissement_id, seq);

CREATE TABLE IF NOT EXISTS imputations (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    paiement_id TEXT NOT NULL REFERENCES paiements(id) ON DELETE CASCADE,
    echeance_id TEXT NOT NULL REFERENCES echeances(id),
    montant_impute INTEGER NOT NULL CHECK (montant_impute > 0),
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_imputations_paiement ON imputations(paiement_id);
CREATE INDEX IF NOT EXISTS ix_imputations_echeance ON imputations(echeance_id);
CREATE INDEX IF NOT EXISTS ix_imputations_seq ON imputations(etablissement_id, seq);

-- Kept up to date by the server (store/tenues.cpp) in the write transaction that changes what they
-- come from, so that lists, arrears and the dashboard read them instead of computing every balance.
-- Each enrolment's balance as the shared computation gives it, with copies of what lists filter on.
CREATE TABLE IF NOT EXISTS soldes_inscriptions (
    inscription_id TEXT PRIMARY KEY REFERENCES inscriptions(id) ON DELETE CASCADE,
    etablissement_id TEXT NOT NULL,
    annee_id TEXT NOT NULL,
    classe_id TEXT NOT NULL,
    statut TEXT NOT NULL,
    total_du INTEGER NOT NULL,
    total_paye INTEGER NOT NULL,
    reste_a_payer INTEGER NOT NULL,
    trop_percu INTEGER NOT NULL,
    frais_inscription_payes INTEGER NOT NULL,
    non_impute INTEGER NOT NULL, -- paid beyond the allocations
    premier_impaye TEXT, -- the earliest due date of an instalment not paid off
    nom TEXT NOT NULL, -- the student's first name and name, as the arrears sort them
    -- The arrears (past due and unpaid, less what was paid beyond the allocations) for the days
    -- after `echu_apres` up to `echu_jusqua` (no bound when NULL): between two due dates of unpaid
    -- instalments they do not change. Recomputed by the server's writes once the day leaves them.
    echu INTEGER NOT NULL,
    echu_apres TEXT,
    echu_jusqua TEXT
);
CREATE INDEX IF NOT EXISTS ix_soldes_echus
    ON soldes_inscriptions(annee_id, statut, echu DESC, nom, inscription_id) WHERE echu > 0;
-- Every write looks for the arrears kept for another day: through these, it reads only those.
CREATE INDEX IF NOT EXISTS ix_soldes_echus_jusqua ON soldes_inscriptions(echu_jusqua);
CREATE INDEX IF NOT EXISTS ix_soldes_echus_apres ON soldes_inscriptions(echu_apres);
-- Covers the year's totals: the dashboard sums them without reading the rows.
CREATE INDEX IF NOT EXISTS ix_soldes_annee ON soldes_inscriptions(
    annee_id, statut, etablissement_id, frais_inscription_payes, total_du, reste_a_payer, total_paye);
CREATE INDEX IF NOT EXISTS ix_soldes_impayes ON soldes_inscriptions(annee_id, premier_impaye);
CREATE INDEX IF NOT EXISTS ix_soldes_classe ON soldes_inscriptions(classe_id, statut);
-- The instalments each enrolment owes, with what was allocated to them.
CREATE TABLE IF NOT EXISTS soldes_echeances (
    inscription_id TEXT NOT NULL REFERENCES inscriptions(id) ON DELETE CASCADE,
    echeance_id TEXT NOT NULL,
    montant INTEGER NOT NULL,
    paye INTEGER NOT NULL,
    date_limite TEXT NOT NULL,
    PRIMARY KEY (inscription_id, echeance_id)
);
-- The instalments not paid off, with what the arrears sum (partial indexes exist in PostgreSQL too).
CREATE INDEX IF NOT EXISTS ix_soldes_echeances_ouvertes
    ON soldes_echeances(inscription_id, date_limite, montant, paye) WHERE paye < montant;
-- What to recompute: an enrolment, or every enrolment of a year (a scale changed). Filled by the
-- triggers below, so that writes made outside the server (sqlite3, an import) are caught too.
CREATE TABLE IF NOT EXISTS soldes_a_recalculer (inscription_id TEXT, annee_id TEXT);

-- Each student's sorting and search keys (folded as the lists compare names), and the students whose
-- keys are to recompute.
CREATE TABLE IF NOT EXISTS eleves_cles (
    eleve_id TEXT PRIMARY KEY REFERENCES eleves(id) ON DELETE CASCADE,
    etablissement_id TEXT NOT NULL,
    nom_tri TEXT NOT NULL,
    prenom_tri TEXT NOT NULL,
    matricule TEXT NOT NULL,
    liste_nom_prenom TEXT NOT NULL,
    liste_prenom_nom TEXT NOT NULL,
    recherche_nom TEXT NOT NULL,
    recherche_prenom TEXT NOT NULL,
    recherche_matricule TEXT NOT NULL,
    recherche_tout TEXT NOT NULL -- the three above, spaced
);
CREATE INDEX IF NOT EXISTS ix_eleves_cles_tri
    ON eleves_cles(etablissement_id, nom_tri, prenom_tri, matricule, eleve_id);
-- Narrow, so that counting a school's students reads little.
CREATE INDEX IF NOT EXISTS ix_eleves_cles_etab ON eleves_cles(etablissement_id);
-- The search compares the folded texts here, without reading each student's row.
CREATE INDEX IF NOT EXISTS ix_eleves_cles_recherche ON eleves_cles(etablissement_id, recherche_tout);
CREATE TABLE IF NOT EXISTS eleves_a_recalculer (eleve_id TEXT NOT NULL);
-- The version of the computation that filled the kept rows (all are recomputed when it changes).
CREATE TABLE IF NOT EXISTS tenues_version (version INTEGER NOT NULL);
-- What each school collected each local day (`jour`, as the server's time zone gives it) for the
-- enrolments of each year: valid payments only. The dashboard sums a few days instead of the
-- payments. The instants whose days are to recompute are noted by the triggers; the time zone the
-- days were computed in is kept, so that a server started in another zone computes them again.
CREATE TABLE IF NOT EXISTS encaissements_jours (
    etablissement_id TEXT NOT NULL,
    jour TEXT NOT NULL,
    annee_id TEXT NOT NULL,
    montant INTEGER NOT NULL,
    PRIMARY KEY (etablissement_id, jour, annee_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS encaissements_a_recalculer (etablissement_id TEXT, instant TEXT);
CREATE TABLE IF NOT EXISTS encaissements_fuseau (fuseau TEXT NOT NULL);
-- Each year's totals over its kept balances, per enrolment status, kept by the triggers below as
-- the balances change (rebuilt from them at every start): the dashboard reads one row, not the year.
CREATE TABLE IF NOT EXISTS totaux_annees (
    etablissement_id TEXT NOT NULL,
    annee_id TEXT NOT NULL,
    statut TEXT NOT NULL,
    inscrits INTEGER NOT NULL,
    frais_inscription_payes INTEGER NOT NULL,
    total_du INTEGER NOT NULL,
    total_paye INTEGER NOT NULL,
    reste_a_payer INTEGER NOT NULL,
    en_retard INTEGER NOT NULL, -- enrolments whose arrears as kept are above zero
    echu INTEGER NOT NULL, -- their sum
    PRIMARY KEY (etablissement_id, annee_id, statut)
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS tr_totaux_soldes_i AFTER INSERT ON soldes_inscriptions BEGIN
    INSERT INTO totaux_annees VALUES (NEW.etablissement_id, NEW.annee_id, NEW.statut, 1,
        NEW.frais_inscription_payes, NEW.total_du, NEW.total_paye, NEW.reste_a_payer, NEW.echu > 0,
        CASE WHEN NEW.echu > 0 THEN NEW.echu ELSE 0 END)
    ON CONFLICT (etablissement_id, annee_id, statut) DO UPDATE SET inscrits = inscrits + 1,
        frais_inscription_payes = frais_inscription_payes + excluded.frais_inscription_payes,
        total_du = total_du + excluded.total_du, total_paye = total_paye + excluded.total_paye,
        reste_a_payer = reste_a_payer + excluded.reste_a_payer, en_retard = en_retard + excluded.en_retard,
        echu = echu + excluded.echu;
END;
CREATE TRIGGER IF NOT EXISTS tr_totaux_soldes_d AFTER DELETE ON soldes_inscriptions BEGIN
    UPDATE totaux_annees SET inscrits = inscrits - 1,
        frais_inscription_payes = frais_inscription_payes - OLD.frais_inscription_payes,
        total_du = total_du - OLD.total_du, total_paye = total_paye - OLD.total_paye,
        reste_a_payer = reste_a_payer - OLD.reste_a_payer, en_retard = en_retard - (OLD.echu > 0),
        echu = echu - CASE WHEN OLD.echu > 0 THEN OLD.echu ELSE 0 END
    WHERE etablissement_id = OLD.etablissement_id AND annee_id = OLD.annee_id AND statut = OLD.statut;
END;
CREATE TRIGGER IF NOT EXISTS tr_totaux_soldes_u AFTER UPDATE ON soldes_inscriptions BEGIN
    UPDATE totaux_annees SET inscrits = inscrits - 1,
        frais_inscription_payes = frais_inscription_payes - OLD.frais_inscription_payes,
        total_du = total_du - OLD.total_du, total_paye = total_paye - OLD.total_paye,
        reste_a_payer = reste_a_payer - OLD.reste_a_payer, en_retard = en_retard - (OLD.echu > 0),
        echu = echu - CASE WHEN OLD.echu > 0 THEN OLD.echu ELSE 0 END
    WHERE etablissement_id = OLD.etablissement_id AND annee_id = OLD.annee_id AND statut = OLD.statut;
    INSERT INTO totaux_annees VALUES (NEW.etablissement_id, NEW.annee_id, NEW.statut, 1,
        NEW.frais_inscription_payes, NEW.total_du, NEW.total_paye, NEW.reste_a_payer, NEW.echu > 0,
        CASE WHEN NEW.echu > 0 THEN NEW.echu ELSE 0 END)
    ON CONFLICT (etablissement_id, annee_id, statut) DO UPDATE SET inscrits = inscrits + 1,
        frais_inscription_payes = frais_inscription_payes + excluded.frais_inscription_payes,
        total_du = total_du + excluded.total_du, total_paye = total_paye + excluded.total_paye,
        reste_a_payer = reste_a_payer + excluded.reste_a_payer, en_retard = en_retard + excluded.en_retard,
        echu = echu + excluded.echu;
END;

CREATE TRIGGER IF NOT EXISTS tr_soldes_paiements_i AFTER INSERT ON paiements BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.inscription_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_paiements_u AFTER UPDATE ON paiements BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.inscription_id); INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.inscription_id);
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_paiements_d AFTER DELETE ON paiements BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.inscription_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_imputations_i AFTER INSERT ON imputations BEGIN INSERT INTO soldes_a_recalculer(inscription_id) SELECT inscription_id FROM paiements WHERE id = NEW.paiement_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_imputations_u AFTER UPDATE ON imputations BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) SELECT inscription_id FROM paiements WHERE id = OLD.paiement_id; INSERT INTO soldes_a_recalculer(inscription_id) SELECT inscription_id FROM paiements WHERE id = NEW.paiement_id;
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_imputations_d AFTER DELETE ON imputations BEGIN INSERT INTO soldes_a_recalculer(inscription_id) SELECT inscription_id FROM paiements WHERE id = OLD.paiement_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_souscriptions_frais_i AFTER INSERT ON souscriptions_frais BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.inscription_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_souscriptions_frais_u AFTER UPDATE ON souscriptions_frais BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.inscription_id); INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.inscription_id);
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_souscriptions_frais_d AFTER DELETE ON souscriptions_frais BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.inscription_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_inscriptions_i AFTER INSERT ON inscriptions BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_inscriptions_u AFTER UPDATE ON inscriptions BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.id); INSERT INTO soldes_a_recalculer(inscription_id) VALUES (NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_inscriptions_d AFTER DELETE ON inscriptions BEGIN INSERT INTO soldes_a_recalculer(inscription_id) VALUES (OLD.id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_echeances_i AFTER INSERT ON echeances BEGIN INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = NEW.ligne_facturation_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_echeances_u AFTER UPDATE ON echeances BEGIN
    INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = OLD.ligne_facturation_id; INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = NEW.ligne_facturation_id;
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_echeances_d AFTER DELETE ON echeances BEGIN INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = OLD.ligne_facturation_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_i AFTER INSERT ON lignes_facturation BEGIN INSERT INTO soldes_a_recalculer(annee_id) VALUES (NEW.annee_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_u AFTER UPDATE ON lignes_facturation BEGIN
    INSERT INTO soldes_a_recalculer(annee_id) VALUES (OLD.annee_id); INSERT INTO soldes_a_recalculer(annee_id) VALUES (NEW.annee_id);
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_d AFTER DELETE ON lignes_facturation BEGIN INSERT INTO soldes_a_recalculer(annee_id) VALUES (OLD.annee_id); END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_classes_i AFTER INSERT ON lignes_facturation_classes BEGIN INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = NEW.ligne_facturation_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_classes_u AFTER UPDATE ON lignes_facturation_classes BEGIN
    INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = OLD.ligne_facturation_id; INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = NEW.ligne_facturation_id;
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_lignes_facturation_classes_d AFTER DELETE ON lignes_facturation_classes BEGIN INSERT INTO soldes_a_recalculer(annee_id) SELECT annee_id FROM lignes_facturation WHERE id = OLD.ligne_facturation_id; END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_eleves_d AFTER DELETE ON eleves BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) SELECT id FROM inscriptions WHERE eleve_id = OLD.id;
    INSERT INTO eleves_a_recalculer(eleve_id) VALUES (OLD.id);
END;
CREATE TRIGGER IF NOT EXISTS tr_soldes_classes_d AFTER DELETE ON classes BEGIN
    INSERT INTO soldes_a_recalculer(inscription_id) SELECT id FROM inscriptions WHERE classe_id = OLD.id;
END;
CREATE TRIGGER IF NOT EXISTS tr_cles_eleves_i AFTER INSERT ON eleves BEGIN
    INSERT INTO eleves_a_recalculer(eleve_id) VALUES (NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS tr_cles_eleves_u AFTER UPDATE OF nom, prenom, matricule, etablissement_id ON eleves BEGIN
    INSERT INTO eleves_a_recalculer(eleve_id) VALUES (NEW.id);
    INSERT INTO soldes_a_recalculer(inscription_id) SELECT id FROM inscriptions WHERE eleve_id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS tr_encaissements_paiements_i AFTER INSERT ON paiements BEGIN
    INSERT INTO encaissements_a_recalculer VALUES (NEW.etablissement_id, NEW.date_paiement);
END;
CREATE TRIGGER IF NOT EXISTS tr_encaissements_paiements_u
AFTER UPDATE OF etablissement_id, inscription_id, montant, date_paiement, statut ON paiements BEGIN
    INSERT INTO encaissements_a_recalculer VALUES (OLD.etablissement_id, OLD.date_paiement);
    INSERT INTO encaissements_a_recalculer VALUES (NEW.etablissement_id, NEW.date_paiement);
END;
CREATE TRIGGER IF NOT EXISTS tr_encaissements_paiements_d AFTER DELETE ON paiements BEGIN
    INSERT INTO encaissements_a_recalculer VALUES (OLD.etablissement_id, OLD.date_paiement);
END;
-- A payment counts for its enrolment's year: moving or deleting the enrolment moves its payments.
CREATE TRIGGER IF NOT EXISTS tr_encaissements_inscriptions_u AFTER UPDATE OF id, annee_id ON inscriptions BEGIN
    INSERT INTO encaissements_a_recalculer SELECT etablissement_id, date_paiement FROM paiements
        WHERE inscription_id IN (OLD.id, NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS tr_encaissements_inscriptions_d AFTER DELETE ON inscriptions BEGIN
    INSERT INTO encaissements_a_recalculer SELECT etablissement_id, date_paiement FROM paiements
        WHERE inscription_id = OLD.id;
END;

-- Deleted synced rows, so that a pull can tell what disappeared since a cursor.
CREATE TABLE IF NOT EXISTS suppressions (
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    entite TEXT NOT NULL,
    entite_id TEXT NOT NULL,
    seq INTEGER NOT NULL,
    supprime_at TEXT NOT NULL,
    PRIMARY KEY (etablissement_id, entite, entite_id)
);
CREATE INDEX IF NOT EXISTS ix_suppressions_seq ON suppressions(etablissement_id, seq);

-- Mutations pushed by devices, once each: a second push of the same client_mutation_id
-- answers "duplicate" with the stored result.
CREATE TABLE IF NOT EXISTS sync_mutations (
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    client_mutation_id TEXT NOT NULL,
    device_id TEXT,
    utilisateur_id TEXT REFERENCES utilisateurs(id) ON DELETE SET NULL,
    entite TEXT NOT NULL,
    op TEXT NOT NULL,
    statut TEXT NOT NULL,
    resultat TEXT,
    erreur TEXT,
    created_at TEXT NOT NULL,
    PRIMARY KEY (etablissement_id, client_mutation_id)
);

CREATE TABLE IF NOT EXISTS sync_conflits (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    client_mutation_id TEXT,
    device_id TEXT,
    entite TEXT NOT NULL,
    entite_id TEXT,
    raison TEXT NOT NULL,
    payload TEXT,
    resolu INTEGER NOT NULL DEFAULT 0,
    resolution TEXT,
    resolu_at TEXT,
    seq INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_conflits_etab ON sync_conflits(etablissement_id, resolu);

CREATE TABLE IF NOT EXISTS audit_logs (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT REFERENCES etablissements(id) ON DELETE CASCADE,
    utilisateur_id TEXT REFERENCES utilisateurs(id) ON DELETE SET NULL,
    action TEXT NOT NULL,
    entite TEXT,
    entite_id TEXT,
    details TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_audit_etab ON audit_logs(etablissement_id, created_at);

-- Questions of the public registration, each answered once (the row is deleted by any attempt).
CREATE TABLE IF NOT EXISTS captchas (
    id TEXT PRIMARY KEY,
    reponse INTEGER NOT NULL,
    adresse TEXT NOT NULL,
    expire_at INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_captchas_expire ON captchas(expire_at);
CREATE INDEX IF NOT EXISTS ix_captchas_adresse ON captchas(adresse, expire_at);
)SQL";

namespace {

// Asks SQLite's own description of the table, so the answer reflects the database as it is and not
// what its version number claims. A table that does not exist gives no row and therefore false,
// after which the ALTER in ajouterColonne fails with SQLite's error. The comparison respects case
// while SQLite's column names do not: asking for "Plan" when "plan" exists would answer false, and
// adding it would then fail as a duplicate.
bool colonneExiste(Database &db, const QString &table, const QString &colonne)
{
    return db.exists(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ?"_s, { table, colonne });
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, so the check is made here and a migration can meet a
// column that is already there without failing. A column found under that name is left as it is,
// even when its type or default differs from the definition given: changing an existing column
// needs a step of its own.
void ajouterColonne(Database &db, const QString &table, const QString &colonne, const QString &definition)
{
    // Table names, column names and definitions cannot be bound as parameters, so they are put
    // into the SQL text; they must come from constants in the code, as they do in the migrations
    // below. The three values are substituted in one pass, so a %1 inside a definition would stay
    // as written. The definition must also be one that ADD COLUMN accepts: no PRIMARY KEY or
    // UNIQUE, and a NOT NULL column needs a default that is not NULL.
    if (!colonneExiste(db, table, colonne))
        db.execScript(u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(table, colonne, definition));
}

// 2: the establishment's type, its subscription and its suspension by the platform, and the logo
// file it uploaded (the one it may replace or remove).
void migration2(Database &db)
{
    // The default is what makes NOT NULL possible on a table that already has rows: each existing
    // establishment reads as 'AUTRE' from then on, and so does a new one inserted without a type.
    // There is no CHECK on this column, unlike the type of lignes_facturation, so the database
    // accepts any text here and the code that writes it has to restrict the values.
    ajouterColonne(db, u"etablissements"_s, u"type"_s, u"TEXT NOT NULL DEFAULT 'AUTRE'"_s);
    // Existing establishments start on 'ESSAI', as does an insert that leaves the plan out.
    // Changing this default later in the code would not touch databases that already have the
    // column, because ajouterColonne skips it there.
    ajouterColonne(db, u"etablissements"_s, u"plan"_s, u"TEXT NOT NULL DEFAULT 'ESSAI'"_s);
    // Kept apart from actif: this column holds a status text and actif a 0 or 1, and nothing in
    // the schema ties the two together. Code that changes one has to decide for itself whether the
    // other must follow.
    ajouterColonne(db, u"etablissements"_s, u"statut_abonnement"_s, u"TEXT NOT NULL DEFAULT 'ACTIF'"_s);
    // The base script already declares this column, so on a database created by it the call finds
    // the column and does nothing. It acts on an etablissements table that lacks it, where the
    // column lands after updated_at instead of before created_at. Column order can therefore
    // differ between two databases at the same version, and queries on this table should name
    // their columns instead of relying on positions.
    ajouterColonne(db, u"etablissements"_s, u"actif"_s, u"INTEGER NOT NULL DEFAULT 1"_s);
    // No NOT NULL and no default: existing establishments read NULL, meaning that no suspension
    // time is recorded. The column is text, as the other times ending in _at on this table are.
    ajouterColonne(db, u"etablissements"_s, u"suspendu_at"_s, u"TEXT"_s);
    // Separate from logo_url, which the base script already has: an establishment can have an
    // address for its logo and no uploaded file, in which case this stays NULL. Existing rows get
    // NULL, so a logo set before this column existed is not taken for an uploaded file.
    ajouterColonne(db, u"etablissements"_s, u"logo_fichier"_s, u"TEXT"_s);
}

// 3: the receipts' verification codes (stored to find a payment by its code) and the cash closings,
// each payment and each cancellation covered by at most one closing.
void migration3(Database &db)
{
    // The column has to exist before the script below runs, because ix_paiements_code indexes it.
    // Payments already stored get NULL, and since NULL equals nothing in SQL, the search by code
    // in verification_recus.cpp cannot find them until a code is written to the row. The index is
    // not part of the base script for the same reason: that script runs before the migrations,
    // when an older paiements table does not have the column yet.
    ajouterColonne(db, u"paiements"_s, u"code_verification"_s, u"TEXT"_s);
    // The key (paiement_id, nature) is what limits coverage: a payment collected in closing 4 and
    // cancelled before closing 5 has one PAIEMENT row and one ANNULATION row, and a second row of
    // either kind is refused. Deleting a closing deletes its lines, while a payment with lines
    // cannot be deleted when foreign keys are enforced. Closing numbers are unique within an
    // establishment, not across them. Deleting the user empties utilisateur_id, and caissier still
    // holds the name.
    db.execScript(uR"SQL(
CREATE INDEX IF NOT EXISTS ix_paiements_code ON paiements(etablissement_id, code_verification);
-- A cashier's payments, for the open period of the till.
CREATE INDEX IF NOT EXISTS ix_paiements_utilisateur ON paiements(etablissement_id, utilisateur_id);

CREATE TABLE IF NOT EXISTS reglages_serveur (
    cle TEXT PRIMARY KEY,
    valeur TEXT
);

-- A closing is written once and never changed: its figures and its cashier's name as they were.
CREATE TABLE IF NOT EXISTS clotures_caisse (
    id TEXT PRIMARY KEY,
    etablissement_id TEXT NOT NULL REFERENCES etablissements(id) ON DELETE CASCADE,
    numero INTEGER NOT NULL,
    utilisateur_id TEXT REFERENCES utilisateurs(id) ON DELETE SET NULL,
    caissier TEXT NOT NULL,
    debut TEXT,
    fin TEXT NOT NULL,
    attendu_especes INTEGER NOT NULL,
    especes_comptees INTEGER NOT NULL CHECK (especes_comptees >= 0),
    ecart INTEGER NOT NULL,
    detail_especes TEXT,
    commentaire TEXT,
    totaux_par_mode TEXT NOT NULL,
    created_at TEXT NOT NULL,
    UNIQUE (etablissement_id, numero)
);
CREATE INDEX IF NOT EXISTS ix_clotures_utilisateur ON clotures_caisse(etablissement_id, utilisateur_id, fin);
CREATE INDEX IF NOT EXISTS ix_clotures_fin ON clotures_caisse(etablissement_id, fin);

-- What a closing covers: a payment (its collection) or its cancellation, each once, with the signed
-- amount it counted for.
CREATE TABLE IF NOT EXISTS clotures_caisse_lignes (
    cloture_id TEXT NOT NULL REFERENCES clotures_caisse(id) ON DELETE CASCADE,
    paiement_id TEXT NOT NULL REFERENCES paiements(id),
    nature TEXT NOT NULL CHECK (nature IN ('PAIEMENT','ANNULATION')),
    mode TEXT NOT NULL,
    montant INTEGER NOT NULL,
    PRIMARY KEY (paiement_id, nature)
);
CREATE INDEX IF NOT EXISTS ix_clotures_lignes_cloture ON clotures_caisse_lignes(cloture_id);
)SQL"_s);
}

// Must equal the number of the last migration, and it has to be raised together with a new guarded
// call in creerSchema. Adding a fourth migration but leaving 3 here would run it again at each
// call, since the stored number would stay at 3. Raising it to 4 with no migration behind it would
// mark databases as version 4, and a step 4 added afterwards would be skipped on them.
constexpr int kVersionSchema = 3;

} // namespace

// Works for a new database and an existing one by the same path. A new one gets the base script,
// is marked as version 1, goes through migrations 2 and 3 and ends at 3. One at version 2 gets
// whatever the base script has that it lacks, then migration 3 alone. One already at 3 keeps its
// tables and its number. Code that uses etablissements.plan, paiements.code_verification or the
// closing tables relies on this having run first.
void creerSchema(Database &db)
{
    Transaction tx(db);
    // Runs in full on each call, which is why its statements all say IF NOT EXISTS. That clause
    // looks at the name alone: editing a table, index or trigger in kSchema changes nothing in a
    // database that already has one of that name, so such a change needs a migration, with a DROP
    // first for a trigger or an index. A wholly new table can simply be added to the script. An
    // index must not name a column that a migration adds, as it would fail on an older database.
    db.execScript(QString::fromUtf8(kSchema));
    // The table has just been created if it was missing, so an empty one means that no version was
    // ever recorded. Such a database is marked 1 and not kVersionSchema, because the base script
    // leaves out what migrations 2 and 3 add; starting at 3 would skip them and leave paiements
    // without code_verification. The test on the count also keeps the table at a single row, since
    // nothing in its definition prevents a second one.
    if (db.count(u"SELECT count(*) FROM schema_version"_s) == 0)
        db.exec(u"INSERT INTO schema_version(version) VALUES (1)"_s);
    // Read after the insert above, so there is at least one row and the maximum is not NULL. The
    // value is read once: it stays the version found at the start while the migrations run, which
    // lets a database at 1 pass both tests below.
    const qint64 version = db.count(u"SELECT max(version) FROM schema_version"_s);
    // Each test compares with the migration's own number and not with kVersionSchema, so an older
    // database goes through the steps it lacks in ascending order. From version 1 both run; from
    // version 2 this one is skipped. A later migration may therefore count on the columns and
    // tables of those before it.
    if (version < 2)
        migration2(db);
    // New migrations go after this one, each with its own number. A migration that has already run
    // on a database is not run there again, so adding a column to migration3 would reach new
    // databases and leave those at version 3 without it; the addition belongs in a migration with
    // the next number.
    if (version < 3)
        migration3(db);
    // Nothing is written when the version is already current. The test also leaves a higher number
    // alone: a database at 4 opened by this code stays at 4, so its later migrations are not
    // repeated when newer code opens it again. The UPDATE needs no WHERE because the table holds
    // one row.
    if (version < kVersionSchema)
        db.exec(u"UPDATE schema_version SET version = ?"_s, { kVersionSchema });
    // Reached when each step above has returned without throwing, so the new version number cannot
    // be committed without the changes it stands for. Further steps that belong to the schema go
    // before this line.
    tx.commit();
}

} // namespace velaro::server
