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

bool colonneExiste(Database &db, const QString &table, const QString &colonne)
{
    return db.exists(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ?"_s, { table, colonne });
}

void ajouterColonne(Database &db, const QString &table, const QString &colonne, const QString &definition)
{
    if (!colonneExiste(db, table, colonne))
        db.execScript(u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(table, colonne, definition));
}

// 2: the establishment's type, its subscription and its suspension by the platform, and the logo
// file it uploaded (the one it may replace or remove).
void migration2(Database &db)
{
    ajouterColonne(db, u"etablissements"_s, u"type"_s, u"TEXT NOT NULL DEFAULT 'AUTRE'"_s);
    ajouterColonne(db, u"etablissements"_s, u"plan"_s, u"TEXT NOT NULL DEFAULT 'ESSAI'"_s);
    ajouterColonne(db, u"etablissements"_s, u"statut_abonnement"_s, u"TEXT NOT NULL DEFAULT 'ACTIF'"_s);
    ajouterColonne(db, u"etablissements"_s, u"actif"_s, u"INTEGER NOT NULL DEFAULT 1"_s);
    ajouterColonne(db, u"etablissements"_s, u"suspendu_at"_s, u"TEXT"_s);
    ajouterColonne(db, u"etablissements"_s, u"logo_fichier"_s, u"TEXT"_s);
}

// 3: the receipts' verification codes (stored to find a payment by its code) and the cash closings,
// each payment and each cancellation covered by at most one closing.
void migration3(Database &db)
{
    ajouterColonne(db, u"paiements"_s, u"code_verification"_s, u"TEXT"_s);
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

constexpr int kVersionSchema = 3;

} // namespace

void creerSchema(Database &db)
{
    Transaction tx(db);
    db.execScript(QString::fromUtf8(kSchema));
    if (db.count(u"SELECT count(*) FROM schema_version"_s) == 0)
        db.exec(u"INSERT INTO schema_version(version) VALUES (1)"_s);
    const qint64 version = db.count(u"SELECT max(version) FROM schema_version"_s);
    if (version < 2)
        migration2(db);
    if (version < 3)
        migration3(db);
    if (version < kVersionSchema)
        db.exec(u"UPDATE schema_version SET version = ?"_s, { kVersionSchema });
    tx.commit();
}

} // namespace velaro::server
