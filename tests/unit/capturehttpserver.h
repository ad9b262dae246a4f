/*
 * Listens on a loopback port, records each complete HTTP request and answers from a prepared list,
 * so a test can look at exactly what a client sent. The event loop drives it: a connection is
 * accepted, its bytes gather in a buffer per socket, and once headers and announced body are there
 * the request goes to the public list and is answered. A test has to let events run before it
 * looks at that list. The answers are used up across connections, not per connection.
 */
#pragma once

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny plain-HTTP server on 127.0.0.1 standing in for PostHog's capture endpoint. It answers requests with
// the statuses it is given, in turn (200 once they run out); -1 closes the connection without an answer.
// A silent server accepts connections and never answers.
class CaptureHttpServer : public QObject
{
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
        // A body that is not JSON or has no such array gives an empty list; an entry that is not
        // an object still counts, as an empty object.
        [[nodiscard]] QList<QJsonObject> batch() const
        {
            QList<QJsonObject> events;
            for (const QJsonValue &entry : json().value(QStringLiteral("batch")).toArray())
                events.append(entry.toObject());
            return events;
        }
    };

    explicit CaptureHttpServer(QList<int> answers = {}, bool silent = false) : m_answers(std::move(answers)), m_silent(silent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &CaptureHttpServer::accept);
        // No port is given, so the system picks a free one; url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }

    // Every event of every request received, in order of arrival.
    [[nodiscard]] QList<QJsonObject> events() const
    {
        QList<QJsonObject> all;
        for (const Request &request : requests)
            all.append(request.batch());
        return all;
    }

    QList<Request> requests;

private:
    void accept()
    {
        // Several connections may be waiting when the signal is handled, so the queue is drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // The buffer keeps what came so far and the next readyRead tries again from its start.
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves the carriage return on each line; the trimming below
        // takes it off.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header this is 0, and the request is complete at the blank line.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The 4 is the blank line itself: with headerEnd 100 and length 20, 124 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // The body is copied out before this, because the reference to the buffer dies with its
        // entry.
        m_buffers.remove(socket);
        // Recorded before any answer, so unanswered and aborted requests show up too.
        requests.append(request);
        if (m_silent)
            return;

        // With answers {500} the first request gets 500 and the second 200.
        const int status = m_answers.isEmpty() ? 200 : m_answers.takeFirst();
        if (status < 0) {
            socket->abort();
            return;
        }
        const QByteArray body = status < 300 ? QByteArrayLiteral("{\"status\":1}") : QByteArrayLiteral("{\"error\":\"test\"}");
        const QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(answer);
        // Closes only after the pending answer has been written, unlike abort() above.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<int> m_answers;
    bool m_silent = false;
};
