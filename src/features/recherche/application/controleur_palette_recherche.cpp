#include "features/recherche/application/controleur_palette_recherche.h"

#include "core/network/api_error.h"
#include "core/utils/clock.h"
#include "core/utils/en_variants.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"
#include "features/recherche/data/recherche_repository.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> chercherPuis(QPointer<ControleurPaletteRecherche> self, RechercheRepository &repository,
    QString requete, std::function<void(std::optional<QList<ResultatRecherche>>)> fin)
{
    std::optional<QList<ResultatRecherche>> resultats;
    try {
        resultats = co_await repository.chercher(requete);
    } catch (const ApiError &erreur) {
        qCDebug(lcNetwork) << "search failed:" << erreur.code();
    } catch (...) {
        // A fault, not a failure of the server: reported, and the palette still leaves loading.
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    if (self)
        fin(std::move(resultats));
}

} // namespace

ControleurPaletteRecherche::ControleurPaletteRecherche(RechercheRepository &repository, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_clock(clock)
{ }

ControleurPaletteRecherche::~ControleurPaletteRecherche() = default;

QString ControleurPaletteRecherche::message() const
{
    switch (m_etat) {
    case Etat::Indice:
        return u"Saisissez au moins 2 caractères. ↑ ↓ pour naviguer, Entrée pour ouvrir."_s;
    case Etat::Erreur:
        return u"Recherche indisponible pour le moment."_s;
    case Etat::Vide:
        return u"Aucun résultat pour «\u202F"_s + m_requete + u"\u202F»."_s;
    case Etat::Chargement:
    case Etat::Resultats:
        break;
    }
    return {};
}

void ControleurPaletteRecherche::ouvrir()
{
    fermer();
    if (!m_texte.isEmpty()) {
        m_texte.clear();
        emit texteChanged();
    }
    m_requete.clear();
    _definir(Etat::Indice);
    _selectionner(0);
}

void ControleurPaletteRecherche::fermer()
{
    m_minuteur.reset();
    ++m_generation;
}

void ControleurPaletteRecherche::_onChange(const QString &texte)
{
    if (texte == m_texte)
        return;
    m_texte = texte;
    emit texteChanged();
    m_minuteur.reset();
    QPointer<ControleurPaletteRecherche> self(this);
    m_minuteur = m_clock.startPeriodic(delai, [self] {
        if (!self)
            return;
        // One shot: the handle is released once this tick has returned, not inside it.
        std::shared_ptr<PeriodicTimer> fini(std::move(self->m_minuteur));
        QMetaObject::invokeMethod(self, [fini] {}, Qt::QueuedConnection);
        self->_appliquerRequete();
    });
}

void ControleurPaletteRecherche::_appliquerRequete()
{
    const quint64 generation = ++m_generation;
    m_requete = m_texte.trimmed();
    _selectionner(0);
    if (m_requete.size() < RechercheRepository::longueurMinimale) {
        _definir(Etat::Indice);
        return;
    }
    _definir(Etat::Chargement);
    QPointer<ControleurPaletteRecherche> self(this);
    velaro::lancerSansAttendre(chercherPuis(self, m_repository, m_requete,
        [self, generation](std::optional<QList<ResultatRecherche>> resultats) {
            if (generation != self->m_generation)
                return;
            if (!resultats)
                self->_definir(Etat::Erreur);
            else if (resultats->isEmpty())
                self->_definir(Etat::Vide);
            else
                self->_definir(Etat::Resultats, std::move(*resultats));
        }));
}

void ControleurPaletteRecherche::_definir(Etat etat, QList<ResultatRecherche> resultats)
{
    m_etat = etat;
    m_resultats = std::move(resultats);
    emit etatChanged();
}

void ControleurPaletteRecherche::_selectionner(int index)
{
    if (index == m_selection)
        return;
    m_selection = index;
    emit selectionChanged();
}

bool ControleurPaletteRecherche::gererTouche(int touche)
{
    if (m_etat != Etat::Resultats || m_resultats.isEmpty())
        return false;
    const int n = int(m_resultats.size());
    switch (touche) {
    case Qt::Key_Down:
        _selectionner((m_selection + 1) % n);
        return true;
    case Qt::Key_Up:
        _selectionner((m_selection - 1 + n) % n);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ouvrirLigne(m_selection);
        return true;
    default:
        return false;
    }
}

void ControleurPaletteRecherche::ouvrirLigne(int index)
{
    if (m_etat != Etat::Resultats || index < 0 || index >= m_resultats.size())
        return;
    const QString chemin = m_resultats.at(index).chemin;
    fermer();
    emit ouvrirChemin(chemin);
}

QVariantList ControleurPaletteRecherche::resultatsQml() const
{
    return enVariants(m_resultats);
}
