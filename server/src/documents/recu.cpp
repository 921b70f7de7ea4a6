#include "documents/recu.h"

#include "common/database.h"
#include "common/mode_paiement_libelle.h"
#include "common/money_format.h"
#include "http/http.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <mutex>

using namespace Qt::StringLiterals;

namespace velaro::server {

using money_format::formatMontant;
using money_format::libelleDevise;
using money_format::montantEnLettres;

namespace {

struct DonneesRecu {
    QString numero, mode, reference, datePaiement, statut, motif, caissier;
    qint64 montant = 0;
    std::optional<qint64> remis, monnaie;
    QString eleveNom, matricule, classe, annee;
    QString ecole, adresse, telephone, email, devise;
    struct Ligne {
        QString libelle;
        qint64 montant;
    };
    QList<Ligne> imputations;
};

DonneesRecu lire(Database &db, const QString &paiementId)
{
    Statement st = db.prepare(u"SELECT p.numero_recu, p.montant, p.mode, p.reference_externe, "
                              u"p.montant_remis, p.monnaie, p.date_paiement, "
                              "p.statut, p.motif_annulation, u.nom_complet, el.prenom || ' ' || el.nom, "
                              "el.matricule, c.nom, a.libelle, "
                              "et.nom, et.adresse, et.telephone, et.email, et.devise "
                              "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id JOIN eleves "
                              "el ON el.id = i.eleve_id "
                              "JOIN classes c ON c.id = i.classe_id JOIN annees a ON a.id = i.annee_id "
                              "JOIN etablissements et ON et.id = p.etablissement_id LEFT JOIN utilisateurs u "
                              "ON u.id = p.utilisateur_id "
                              "WHERE p.id = ?"_s);
    st.bind(1, paiementId);
    if (!st.step())
        throw ApiException::introuvable(u"Paiement introuvable."_s);
    DonneesRecu d;
    d.numero = st.columnText(0);
    d.montant = st.columnInt64(1);
    d.mode = st.columnText(2);
    d.reference = st.columnText(3);
    d.remis = st.columnOptInt64(4);
    d.monnaie = st.columnOptInt64(5);
    d.datePaiement = st.columnText(6);
    d.statut = st.columnText(7);
    d.motif = st.columnText(8);
    d.caissier = st.columnText(9);
    d.eleveNom = st.columnText(10);
    d.matricule = st.columnText(11);
    d.classe = st.columnText(12);
    d.annee = st.columnText(13);
    d.ecole = st.columnText(14);
    d.adresse = st.columnText(15);
    d.telephone = st.columnText(16);
    d.email = st.columnText(17);
    d.devise = st.columnText(18);
    Statement im = db.prepare(u"SELECT e.libelle, l.libelle, i.montant_impute FROM imputations i "
                              "JOIN echeances e ON e.id = i.echeance_id "
                              "JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
                              "WHERE i.paiement_id = ? ORDER BY i.rowid"_s);
    im.bind(1, paiementId);
    while (im.step()) {
        const QString echeance = im.columnText(0);
        const QString ligne = im.columnText(1);
        const QString libelle
            = echeance.contains(ligne, Qt::CaseInsensitive) ? echeance : ligne + u" — "_s + echeance;
        d.imputations.append({ libelle, im.columnInt64(2) });
    }
    return d;
}

QString familleNunito()
{
    static QString famille;
    static std::once_flag once;
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(u":/assets/fonts/Nunito-Regular.ttf"_s);
        QFontDatabase::addApplicationFont(u":/assets/fonts/Nunito-Bold.ttf"_s);
        const QStringList familles = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        famille = familles.isEmpty() ? u"Sans Serif"_s : familles.first();
    });
    return famille;
}

// Draws top to bottom in one column; positions in points.
class Page {
public:
    Page(QPainter &p, double largeur, double marge)
        : m_p(p)
        , m_gauche(marge)
        , m_largeur(largeur - 2 * marge)
        , m_y(marge)
    { }

    QFont police(double taille, bool gras = false) const
    {
        QFont f(familleNunito());
        f.setPointSizeF(taille);
        f.setBold(gras);
        return f;
    }

    // A paragraph wrapped to the column; returns its height.
    void texte(const QString &t, double taille, bool gras = false,
        const QColor &couleur = QColor(0x1C, 0x25, 0x30), Qt::Alignment align = Qt::AlignLeft)
    {
        m_p.setFont(police(taille, gras));
        m_p.setPen(couleur);
        const QRectF zone(m_gauche, m_y, m_largeur, 1000);
        const QRectF pris = m_p.boundingRect(zone, int(align) | Qt::TextWordWrap, t);
        m_p.drawText(zone, int(align) | Qt::TextWordWrap, t);
        m_y += pris.height();
    }

    // A label on the left and an amount on the right, on one line.
    void ligne(const QString &gauche, const QString &droite, double taille, bool gras = false)
    {
        m_p.setFont(police(taille, gras));
        m_p.setPen(QColor(0x1C, 0x25, 0x30));
        const QFontMetricsF fm(m_p.font(), m_p.device());
        const double largeurDroite = fm.horizontalAdvance(droite) + 4;
        const QRectF zoneGauche(m_gauche, m_y, m_largeur - largeurDroite - 8, 1000);
        const QRectF pris = m_p.boundingRect(zoneGauche, Qt::AlignLeft | Qt::TextWordWrap, gauche);
        m_p.drawText(zoneGauche, Qt::AlignLeft | Qt::TextWordWrap, gauche);
        m_p.drawText(QRectF(m_gauche, m_y, m_largeur, fm.height()), Qt::AlignRight, droite);
        m_y += qMax(pris.height(), fm.height());
    }

    void trait(const QColor &couleur = QColor(0xD5, 0xDB, 0xE3))
    {
        m_p.setPen(QPen(couleur, 0.8));
        m_p.drawLine(QPointF(m_gauche, m_y), QPointF(m_gauche + m_largeur, m_y));
    }

    void espace(double h) { m_y += h; }
    double y() const { return m_y; }
    void allerA(double y) { m_y = y; }
    double gauche() const { return m_gauche; }
    double largeur() const { return m_largeur; }

private:
    QPainter &m_p;
    double m_gauche;
    double m_largeur;
    double m_y;
};

QString dateAffichee(const QString &iso)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid())
        return iso;
    return dt.toUTC().toString(u"dd/MM/yyyy 'à' HH:mm"_s);
}

} // namespace

QByteArray recuPdf(Database &db, const QString &paiementId)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw ApiException(500, u"ERREUR_INTERNE"_s, u"Le reçu ne peut pas être produit sur ce serveur."_s);
    const DonneesRecu d = lire(db, paiementId);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(72);
        writer.setTitle(u"Reçu %1"_s.arg(d.numero));
        writer.setCreator(u"VELARO"_s);
        QPainter p(&writer);
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF taille = writer.pageLayout().fullRectPoints().size();
        Page page(p, taille.width(), 28);
        const QColor marine(0x01, 0x1F, 0x56);
        const QColor gris(0x5B, 0x64, 0x72);

        page.texte(d.ecole, 15, true, marine);
        QStringList coordonnees;
        for (const QString &c : { d.adresse, d.telephone, d.email }) {
            if (!c.isEmpty())
                coordonnees << c;
        }
        if (!coordonnees.isEmpty())
            page.texte(coordonnees.join(u" · "_s), 8.5, false, gris);
        page.espace(8);
        page.trait(marine);
        page.espace(10);

        page.ligne(u"REÇU DE PAIEMENT"_s, u"N° "_s + d.numero, 13, true);
        page.texte(u"Date : "_s + dateAffichee(d.datePaiement), 9.5, false, gris);
        if (d.statut == u"ANNULE"_s) {
            page.espace(4);
            page.texte(u"PAIEMENT ANNULÉ"_s + (d.motif.isEmpty() ? QString() : u" — motif : "_s + d.motif),
                11, true, QColor(0xE1, 0x1A, 0x13));
        }
        page.espace(12);

        page.texte(u"Élève : "_s + d.eleveNom, 11, true);
        page.texte(u"Matricule : "_s + d.matricule, 10);
        page.texte(u"Classe : "_s + d.classe + u" · Année scolaire "_s + d.annee, 10);
        page.espace(12);

        const double hautCadre = page.y();
        page.espace(8);
        page.allerA(page.y());
        page.ligne(u"Montant payé"_s, formatMontant(d.montant, d.devise), 13, true);
        page.espace(2);
        const QString devise = d.devise.toUpper();
        const QString unite
            = (devise == u"XOF"_s || devise == u"XAF"_s) ? u"francs CFA"_s : libelleDevise(d.devise);
        page.texte(
            u"Arrêté le présent reçu à la somme de : "_s + montantEnLettres(d.montant) + u' ' + unite + u'.',
            10, false);
        page.espace(8);
        p.setPen(QPen(QColor(0xD5, 0xDB, 0xE3), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(
            QRectF(page.gauche() - 6, hautCadre, page.largeur() + 12, page.y() - hautCadre), 4, 4);
        page.espace(10);

        page.texte(u"Mode de paiement : "_s + libelleModePaiement(d.mode), 10);
        if (!d.reference.isEmpty())
            page.texte(u"Référence : "_s + d.reference, 10);
        if (d.remis)
            page.texte(u"Montant remis : "_s + formatMontant(*d.remis, d.devise)
                    + (d.monnaie ? u" · Monnaie rendue : "_s + formatMontant(*d.monnaie, d.devise)
                                 : QString()),
                10);
        page.espace(12);

        page.texte(u"Imputations"_s, 11, true, marine);
        page.espace(4);
        page.trait();
        page.espace(4);
        qint64 impute = 0;
        for (const auto &l : d.imputations) {
            page.ligne(l.libelle, formatMontant(l.montant, d.devise), 9.5);
            page.espace(2);
            impute += l.montant;
        }
        if (d.imputations.isEmpty())
            page.texte(u"Aucune échéance imputée."_s, 9.5, false, gris);
        if (d.montant > impute)
            page.ligne(u"Trop-perçu (non imputé)"_s, formatMontant(d.montant - impute, d.devise), 9.5);
        page.espace(4);
        page.trait();
        page.espace(14);

        page.texte(u"Encaissé par : "_s + (d.caissier.isEmpty() ? u"—"_s : d.caissier), 10);
        page.texte(u"Signature et cachet :"_s, 10);

        page.allerA(taille.height() - 28 - 12);
        page.texte(u"Reçu établi par VELARO. Conservez-le : il fait foi du paiement."_s, 8, false, gris);
        p.end();
    }
    return buffer.data();
}

} // namespace velaro::server
