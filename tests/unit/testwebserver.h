/*
 * Serves responses made up by a test's handler over a loopback port, through one code path for TLS
 * and plain connections. Bytes gather per socket until the blank line after the headers; then the
 * path is recorded and handed to the handler, whose Response decides the status, the headers and
 * whether the body is cut short. Only the request line is interpreted, so request headers and
 * bodies have no effect. The test must let events run for any of this to happen.
 */
#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

// A small web server on 127.0.0.1 for download tests: HTTPS with the given certificate, or plain HTTP. Each
// request is answered by the handler and the connection closed.
class TestWebServer : public QObject
{
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as the Location header when not empty
        bool announceLength = true; // without a Content-Length the body ends when the connection closes
        // With 10 and a body of 100 bytes the client is told 100, if the length is announced, and
        // gets 10; with 0 it gets headers only.
        qsizetype stallAfter = -1; // when not negative: send that much of the body, then nothing, and stay open
    };
    using Handler = std::function<Response(const QByteArray &path)>;

    TestWebServer(std::optional<QSslConfiguration> tls, Handler handler)
        : m_tls(tls.has_value())
        , m_handler(std::move(handler))
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // This signal comes once a connection is in the pending queue, which for TLS is after the
        // handshake; newConnection could come before nextPendingConnection() has anything to give.
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestWebServer::accept);
        m_server->listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] bool isListening() const { return m_server->isListening(); }
    // "https://127.0.0.1:port" or "http://127.0.0.1:port"
    [[nodiscard]] QByteArray origin() const
    {
        return (m_tls ? QByteArrayLiteral("https://") : QByteArrayLiteral("http://")) + "127.0.0.1:" + QByteArray::number(m_server->serverPort());
    }

    QList<QByteArray> requestedPaths; // in order of arrival

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // Bytes that arrived before readyRead was connected raise no further signal, so they
            // are read here.
            if (socket->bytesAvailable() > 0)
                read(socket);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // "GET /file HTTP/1.1" gives "/file"; a line without spaces gives an empty path.
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        // Ends the buffer the reference points to; path is a copy and stays valid.
        m_buffers.remove(socket);
        requestedPaths.append(path);

        const Response response = m_handler(path);
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason(response.status) + "\r\n";
        if (response.announceLength)
            answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        answer += "Content-Type: application/octet-stream\r\n";
        if (!response.location.isEmpty())
            answer += "Location: " + response.location + "\r\n";
        answer += "Connection: close\r\n\r\n";
        // The headers already announce the full body, so the client keeps waiting for the rest on
        // an open connection.
        if (response.stallAfter >= 0) {
            socket->write(answer + response.body.left(response.stallAfter));
            return;
        }
        socket->write(answer + response.body);
        // Pending bytes are still written before the connection closes, which also marks the end
        // of a body sent without a length.
        socket->disconnectFromHost();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    // Kept because the server pointer has the base type, and origin() needs the scheme.
    bool m_tls;
    Handler m_handler;
    std::unique_ptr<QTcpServer> m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
