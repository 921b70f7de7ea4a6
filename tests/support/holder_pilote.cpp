/*
 * Lets a test decide how each load ends: load suspends on repondu, and the three answering methods
 * record an outcome, then emit that signal. The outcome is written first because the resumed load
 * reads it. An answer given while no load waits does not end a later one.
 */
#include "support/holder_pilote.h"

#include "core/network/api_error.h"

#include <QCoro/QCoroSignal>

#include <stdexcept>

HolderPilote::HolderPilote(QObject *parent)
    : AsyncHolder(parent)
{ }

void HolderPilote::reussir(const QVariant &valeur)
{
    m_issue = Issue::Donnees;
    m_valeur = valeur;
    emit repondu();
}

void HolderPilote::echouer(const QString &code, const QString &message)
{
    m_issue = Issue::ApiErreur;
    m_code = code;
    m_message = message;
    emit repondu();
}

void HolderPilote::planter(const QString &texte)
{
    m_issue = Issue::Exception;
    m_message = texte;
    emit repondu();
}

QCoro::Task<QVariant> HolderPilote::load()
{
    ++m_chargements;
    emit chargementsChanged();
    co_await qCoro(this, &HolderPilote::repondu);
    switch (m_issue) {
    case Issue::ApiErreur:
        throw ApiError(m_code, m_message);
    case Issue::Exception:
        throw std::runtime_error(m_message.toStdString());
    case Issue::Donnees:
        break;
    }
    co_return m_valeur;
}
