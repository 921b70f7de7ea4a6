#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <optional>
#include <utility>

// A small HTTP/1.1 server on 127.0.0.1 (port 0) that answers from a script, for exact cases of status,
// body and time-out. It records every request it receives.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        enum class Mode {
            Respond,
            Hang, // read the request and never answer
            Close, // read the request and close the connection without answering
            Hold, // read the request and answer it when the test calls answerHeld()
        };
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Mode mode = Mode::Respond;

        static Answer json(int status, const QJsonValue &body);
        static Answer text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
        static Answer bytes(int status, const QByteArray &body, const QByteArray &contentType);
        static Answer hang();
        static Answer close();
        static Answer hold();
    };

    struct Request {
        QByteArray method;
        QString path; // without the query, percent-decoded
        QByteArray rawPath; // without the query, as sent
        QUrlQuery query;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        std::optional<QByteArray> header(QByteArrayView name) const;
        QJsonValue jsonBody() const;
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>/api/v1" by default.
    QUrl baseUrl(const QString &apiPath = QStringLiteral("/api/v1")) const;

    void enqueue(Answer answer);
    // Answered when the queue is empty (default: 500 with a text body).
    void setFallback(Answer answer) { m_fallback = std::move(answer); }

    // Answers the oldest request held by Answer::hold(); false when none is held.
    bool answerHeld(const Answer &answer);
    qsizetype heldCount() const { return m_held.size(); }

    const QList<Request> &requests() const { return m_requests; }
    qsizetype openConnections() const;

    // Stops listening: further connections are refused (the port is closed).
    void stopListening();

    // An address whose connections never complete: a listening socket with a full backlog that never
    // accepts. Useful to reach a connect time-out without a network.
    static QUrl unansweredConnectUrl(QObject *owner);

signals:
    void requestReceived();

private:
    void _onNewConnection();
    void _onReadyRead(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    QQueue<Answer> m_queue;
    Answer m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QQueue<QPointer<QTcpSocket>> m_held;
};
