#pragma once

#include "features/plateforme/application/formulaire_nouvelle_ecole.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class PublicInscriptionRepository;

// The public registration form: the new school's three steps, then the server's verification
// question. A question is used once: after any refused attempt its id, text and answer are dropped
// before another is asked for, so a failed reload leaves nothing that could be sent again.
class ModeleInscriptionPublique : public FormulaireNouvelleEcole {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Etat.inscriptionPublique.creer")

    Q_PROPERTY(bool aQuestion READ aQuestion NOTIFY captchaChanged)
    // The question, "Chargement du captcha…" while one is being fetched, or how to get one.
    Q_PROPERTY(QString texteQuestion READ texteQuestion NOTIFY captchaChanged)
    Q_PROPERTY(bool chargementCaptcha READ chargementCaptcha NOTIFY captchaChanged)
    Q_PROPERTY(QString reponse READ reponse WRITE setReponse NOTIFY captchaChanged)
    // Set once the school is made: the screen then shows its success view.
    Q_PROPERTY(bool cree READ cree NOTIFY creeChanged)
    Q_PROPERTY(QString emailCree READ emailCree NOTIFY creeChanged)
    Q_PROPERTY(QString messageSucces READ messageSucces NOTIFY creeChanged)

public:
    static inline const QString messageSansReponse = QStringLiteral("Répondez à la question de vérification.");
    static inline const QString texteChargement = QStringLiteral("Chargement du captcha…");

    ModeleInscriptionPublique(PublicInscriptionRepository &inscription, QDate aujourdhui, QObject *parent = nullptr);

    bool aQuestion() const { return !m_captchaId.isEmpty(); }
    QString captchaId() const { return m_captchaId; }
    QString question() const { return m_question; }
    QString texteQuestion() const;
    bool chargementCaptcha() const { return m_chargementCaptcha; }
    QString reponse() const { return m_reponse; }
    void setReponse(const QString &reponse);
    bool cree() const { return !m_emailCree.isEmpty(); }
    QString emailCree() const { return m_emailCree; }
    QString messageSucces() const;

    // The screen opened: the first question is fetched.
    Q_INVOKABLE void ouvrir();
    // "Nouvelle question": another one replaces it; nothing while a creation runs.
    Q_INVOKABLE void nouvelleQuestion();
    QCoro::Task<> chargerCaptcha();

private:
    QCoro::Task<> _creer() override;
    void _oublierSaisies() override;
    void _oublierCaptcha();

    PublicInscriptionRepository &m_inscription;
    QString m_captchaId;
    QString m_question;
    QString m_reponse;
    bool m_chargementCaptcha = false;
    quint64 m_generationCaptcha = 0;
    QString m_emailCree;

signals:
    void captchaChanged();
    void creeChanged();
};
