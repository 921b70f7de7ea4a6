/*
 * Holds one new account's credentials between ouvrir() and fermer() and passes them on by
 * clipboard, mail link or PDF. m_cree decides whether the dialog is open: without it the getters
 * of account data give an empty text and the three actions return at once. copier() and envoyer()
 * share the text built by message(), and copying is also what envoyer() falls back on. m_copie and
 * m_cheminPdf remember what was left outside the object, for fermer() to undo.
 */
#include "features/utilisateurs/application/controleur_identifiants.h"

#include "common/pdf_document.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/presse_papiers.h"
#include "core/utils/run_detached.h"
#include "features/utilisateurs/domain/identifiants_staff_message.h"
#include "features/utilisateurs/domain/identifiants_staff_pdf.h"

#include <QUrl>

using namespace Qt::StringLiterals;

ControleurIdentifiants::ControleurIdentifiants(
    PressePapiers &pressePapiers, OuvreurLiens &liens, PdfDownloadIo &documents, QObject *parent)
    : QObject(parent)
    , m_pressePapiers(pressePapiers)
    , m_liens(liens)
    , m_documents(documents)
{ }

ControleurIdentifiants::~ControleurIdentifiants()
{
    // The program may end with the dialog open: the sheet does not stay behind.
    if (!m_cheminPdf.isEmpty())
        m_documents.retirer(m_cheminPdf);
}

void ControleurIdentifiants::ouvrir(UtilisateurCree cree, std::optional<QString> etablissementNom)
{
    // What an earlier dialog left is cleared first.
    fermer();
    m_cree = std::move(cree);
    m_etablissementNom = std::move(etablissementNom);
    emit changed();
}

QString ControleurIdentifiants::nomComplet() const
{
    return m_cree ? m_cree->user.nomComplet() : QString();
}

QString ControleurIdentifiants::roleLibelle() const
{
    return m_cree ? userRoleLabel(m_cree->user.role()) : QString();
}

QString ControleurIdentifiants::matricule() const
{
    return m_cree ? m_cree->user.matricule().value_or(u"—"_s) : QString();
}

QString ControleurIdentifiants::motDePasse() const
{
    return m_cree ? m_cree->motDePasseTemporaire : QString();
}

QString ControleurIdentifiants::avertissement() const
{
    return IdentifiantsStaffMessage::avertissement;
}

QString ControleurIdentifiants::message() const
{
    return m_cree ? IdentifiantsStaffMessage::corps(*m_cree, m_etablissementNom) : QString();
}

QString ControleurIdentifiants::copier()
{
    if (!m_cree)
        return {};
    // Kept so that fermer() can compare: the clipboard is emptied only if it still holds exactly
    // this text, not something the user copied since.
    m_copie = message();
    m_pressePapiers.definirTexte(m_copie);
    return u"Message copié dans le presse-papiers."_s;
}

QString ControleurIdentifiants::envoyer()
{
    if (!m_cree)
        return {};
    m_envoiEnCours = true;
    emit changed();
    QString retour;
    const std::optional<QString> destinataire = IdentifiantsStaffMessage::emailDestinataire(m_cree->user);
    // Two cases leave adresse empty: the account has no recipient, or mailto() gives nothing for
    // it. Both end in the copy below.
    const std::optional<QByteArray> adresse = destinataire
        ? IdentifiantsStaffMessage::mailto(*destinataire, IdentifiantsStaffMessage::objet, message())
        : std::nullopt;
    if (!adresse) {
        // No address, or one that is not a single plain address: never a half-understood mailto.
        copier();
        retour = u"Pas d’email\u202F: message copié — collez-le dans WhatsApp ou SMS."_s;
    } else if (!m_liens.ouvrir(QUrl::fromEncoded(*adresse, QUrl::StrictMode))) {
        copier();
        retour = u"E-mail indisponible — message copié pour WhatsApp / SMS."_s;
    }
    m_envoiEnCours = false;
    emit changed();
    return retour;
}

QString ControleurIdentifiants::telechargerPdf()
{
    if (!m_cree)
        return {};
    m_pdfEnCours = true;
    emit changed();
    QString retour;
    try {
        // Generated before the old sheet is touched: if this throws, the previous file and its
        // path are left as they were.
        const QByteArray octets = genererPdfIdentifiantsStaff(*m_cree, m_etablissementNom);
        // A matricule of "S12" gives "identifiants-S12.pdf"; without one the name is
        // "identifiants-staff.pdf".
        const QString nom = u"identifiants-"_s + m_cree->user.matricule().value_or(u"staff"_s) + u".pdf"_s;
        // One sheet at a time: the previous one goes.
        if (!m_cheminPdf.isEmpty())
            m_documents.retirer(m_cheminPdf);
        // Cleared before openPdfBytes(), which may throw: the path would otherwise still name the
        // file just removed, and fermer() would ask for its removal a second time.
        m_cheminPdf.clear();
        m_cheminPdf = m_documents.openPdfBytes(octets, nom);
        retour = u"PDF téléchargé."_s;
    } catch (const PdfErreur &) {
        retour = u"Impossible de générer le PDF."_s;
    } catch (const DocumentErreur &) {
        retour = u"Impossible de générer le PDF."_s;
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        retour = u"Impossible de générer le PDF."_s;
    }
    m_pdfEnCours = false;
    emit changed();
    return retour;
}

void ControleurIdentifiants::fermer()
{
    if (!m_copie.isEmpty() && m_pressePapiers.texte() == m_copie)
        m_pressePapiers.definirTexte(QString());
    m_copie.clear();
    if (!m_cheminPdf.isEmpty())
        m_documents.retirer(m_cheminPdf);
    m_cheminPdf.clear();
    // Noted before the reset, so that closing a dialog with no account, for instance on the first
    // call from ouvrir(), emits nothing.
    const bool avait = m_cree.has_value();
    m_cree.reset();
    m_etablissementNom.reset();
    if (avait)
        emit changed();
}
