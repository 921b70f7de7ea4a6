/*
 * Accepts connections on a local port, collects bytes per socket until a whole request is there,
 * records it and then applies the next scripted answer. Answers are taken in order of request
 * arrival across all connections, and the fallback serves once the queue is empty. A held request
 * leaves its socket in a second queue until the test releases it. Everything runs from socket
 * signals, so the test must keep the event loop turning. A separate helper builds an address where
 * connecting stalls, using plain system sockets.
 */
#include "support/scripted_http_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A status not listed here still goes out with its number, under the neutral phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Holds the descriptors of a listening socket whose backlog is full; closed with its owner.
class FullBacklog : public QObject {
public:
    using QObject::QObject;
    ~FullBacklog() override
    {
        for (int fd : descriptors)
            ::close(fd);
    }
    QList<int> descriptors;
};

} // namespace

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::json(int status, const QJsonValue &body)
{
    Answer answer;
    answer.status = status;
    answer.headers = { { "Content-Type", "application/json" } };
    // A value that is neither array nor object, such as a string or null, is sent as "{}", because
    // toObject() then gives an empty object.
    answer.body = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return answer;
}

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::text(
    int status, const QByteArray &body, const QByteArray &contentType)
{
    Answer answer;
    answer.status = status;
    answer.headers = { { "Content-Type", contentType } };
    answer.body = body;
    return answer;
}

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::bytes(
    int status, const QByteArray &body, const QByteArray &contentType)
{
    return text(status, body, contentType);
}

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::hang()
{
    Answer answer;
    answer.mode = Mode::Hang;
    return answer;
}

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::close()
{
    Answer answer;
    answer.mode = Mode::Close;
    return answer;
}

ScriptedHttpServer::Answer ScriptedHttpServer::Answer::hold()
{
    Answer answer;
    answer.mode = Mode::Hold;
    return answer;
}

// Names match in any letter case, and the first of several equal headers wins. nullopt tells an
// absent header from an empty one.
std::optional<QByteArray> ScriptedHttpServer::Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// An empty or malformed body gives a JSON null.
QJsonValue ScriptedHttpServer::Request::jsonBody() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
    , m_fallback(Answer::text(500, "no scripted answer"))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::_onNewConnection);
    // Port 0 lets the system choose, so port() and baseUrl() mean something only from here on.
    m_server.listen(QHostAddress::LocalHost, 0);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // Aborting here lets the disconnected handlers run while m_buffers still exists; the sockets
    // themselves are children, deleted later by QObject's destructor.
    for (const auto &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

QUrl ScriptedHttpServer::baseUrl(const QString &apiPath) const
{
    return QUrl(u"http://127.0.0.1:"_s + QString::number(port()) + apiPath);
}

void ScriptedHttpServer::enqueue(Answer answer)
{
    m_queue.enqueue(std::move(answer));
}

qsizetype ScriptedHttpServer::openConnections() const
{
    // Closed sockets keep their entry in m_sockets, as a null pointer once deleted, so the list's
    // size would count past connections too.
    return std::count_if(m_sockets.cbegin(), m_sockets.cend(),
        [](const QPointer<QTcpSocket> &s) { return s && s->state() == QAbstractSocket::ConnectedState; });
}

bool ScriptedHttpServer::answerHeld(const Answer &answer)
{
    // Requests whose socket has been deleted meanwhile are discarded, so the answer goes to the
    // oldest one that still has a socket.
    while (!m_held.isEmpty()) {
        const QPointer<QTcpSocket> socket = m_held.dequeue();
        if (!socket)
            continue;
        _answer(socket, answer);
        return true;
    }
    return false;
}

void ScriptedHttpServer::stopListening()
{
    // Connections already accepted stay open and are still answered.
    m_server.close();
}

void ScriptedHttpServer::_onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A pending socket starts as a child of m_server; taking it over ties its life to this
        // object instead.
        socket->setParent(this);
        m_sockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer is keyed by address, so it must go with the socket: a later socket at the
            // same address would otherwise inherit leftover bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::_onReadyRead(QTcpSocket *socket)
{
    // Bytes stay here between calls, since a request can arrive in several pieces.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Several requests may arrive on one kept-alive connection.
    while (true) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on the line feed leaves a carriage return on each line, which trimmed()
        // removes below.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        // value() gives an empty array for a missing part, so a malformed request line is recorded
        // with empty fields and does not stop the test.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        // For "/a%2Fb?x=1", rawPath is "/a%2Fb", path is "/a/b" and query holds x=1. Cutting
        // before decoding keeps an encoded "%3F" inside the path.
        const qsizetype questionMark = target.indexOf('?');
        request.rawPath = questionMark < 0 ? target : target.left(questionMark);
        request.path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(questionMark < 0 ? target : target.left(questionMark)));
        if (questionMark >= 0)
            request.query = QUrlQuery(QString::fromLatin1(target.mid(questionMark + 1)));
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 60 and a length of 10, 74 bytes
        // are needed; until then nothing is consumed, and the headers are parsed again when more
        // arrives.
        if (buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // Exactly one request is removed, leaving the start of the next one at the front for
        // another turn of the loop.
        buffer.remove(0, headerEnd + 4 + contentLength);

        // Recorded before the answer and the signal, so a test woken by requestReceived() finds
        // the request in requests().
        m_requests.append(request);
        const Answer answer = m_queue.isEmpty() ? m_fallback : m_queue.dequeue();
        _answer(socket, answer);
        emit requestReceived();
        // After Close, disconnecting may already have removed the buffer that the loop refers to,
        // so it must not be read again. After Hang or Hold, bytes left over wait for the socket's
        // next readyRead.
        if (answer.mode != Answer::Mode::Respond)
            return;
    }
}

void ScriptedHttpServer::_answer(QTcpSocket *socket, const Answer &answer)
{
    switch (answer.mode) {
    case Answer::Mode::Hang:
        return;
    case Answer::Mode::Hold:
        // The queue stores a guarded pointer, which turns null if the socket is deleted before
        // answerHeld().
        m_held.enqueue(socket);
        return;
    case Answer::Mode::Close:
        socket->disconnectFromHost();
        return;
    case Answer::Mode::Respond:
        break;
    }
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    // The length tells the client where the answer ends while the connection stays open. It is
    // always added here, so scripted headers should leave it out.
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    out += answer.body;
    socket->write(out);
}

QUrl ScriptedHttpServer::unansweredConnectUrl(QObject *owner)
{
    // The sockets stay open as long as the owner lives; once it is destroyed the address no longer
    // stalls.
    auto *holder = new FullBacklog(owner);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    holder->descriptors.append(listener);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 0);
    // The system chose the port at bind time; getsockname() writes it back into address, for the
    // connections below and the returned URL.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    // Fill the accept queue; the kernel then drops further SYNs and their connections never complete.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so that connect() returns at once even when the queue is full and the
        // handshake cannot finish.
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        holder->descriptors.append(filler);
    }
    // The port is held in network byte order and must be converted before it is printed.
    return QUrl(u"http://127.0.0.1:"_s + QString::number(ntohs(address.sin_port)) + u"/api/v1"_s);
}
