#include "services/httpsfetch.h"

#include <QCoroSignal>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace lumarquill
{
namespace
{
// Errors Qt reports for an HTTP answer that did arrive (4xx and 5xx); every other error means there is no
// answer to judge: refused connection, certificate, redirect limit or downgrade, cancelled transfer.
bool isHttpAnswerError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

QString durationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(duration.count() / 1000);
    return QStringLiteral("%1 milliseconds").arg(duration.count());
}
}

QCoro::Task<HttpsFetch::Outcome> HttpsFetch::get(QNetworkAccessManager *network, QUrl url, Options options, OpenBody openBody)
{
    if (url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        co_return Outcome {.failure = QStringLiteral("Only https addresses are downloaded; refused: ") + url.toDisplayString()};
    if (!network)
        co_return Outcome {.failure = QStringLiteral("The network is not available")};

    // The fetch belongs to this frame; it is released when the frame resumes, after its last signal.
    QPointer<HttpsFetch> fetch = new HttpsFetch(std::move(options), std::move(openBody));
    fetch->begin(network, url);
    if (fetch && fetch->m_state != State::Done) {
        // Awaited as a named local: GCC 12 destroys some temporaries of a co_await expression twice.
        auto finished = qCoro(fetch.data(), &HttpsFetch::done);
        co_await finished;
    }
    if (!fetch)
        co_return Outcome {.failure = QStringLiteral("The download was cancelled")};
    Outcome outcome = fetch->m_outcome;
    fetch->deleteLater();
    co_return outcome;
}

HttpsFetch::HttpsFetch(Options options, OpenBody openBody)
    : m_options(std::move(options))
    , m_openBody(std::move(openBody))
{
}

HttpsFetch::~HttpsFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpsFetch::begin(QNetworkAccessManager *network, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_options.maxRedirects);
    // Qt's transfer timeout restarts with every byte, which makes it the limit on silence; a server that trickles
    // a byte now and then is ended by the deadline below.
    request.setTransferTimeout(int(m_options.idleTimeout.count()));
    if (m_options.tls)
        request.setSslConfiguration(*m_options.tls);

    m_reply = network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpsFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpsFetch::onFinished);
    if (m_options.deadline.count() > 0) {
        QTimer::singleShot(m_options.deadline, this,
                           [this] { fail(QStringLiteral("The download did not finish within %1").arg(durationText(m_options.deadline))); });
    }
    if (m_options.cancel) {
        connect(m_options.cancel, &FetchCancel::cancelled, this, [this] { fail(QStringLiteral("The download was cancelled")); });
        if (m_options.cancel->isCancelled())
            fail(QStringLiteral("The download was cancelled"));
    }
    // The manager going away takes the reply with it; the wait must still end.
    connect(m_reply, &QObject::destroyed, this, [this] {
        if (m_state != State::Done)
            fail(QStringLiteral("The connection was closed before the download finished"));
    });
}

bool HttpsFetch::decide()
{
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return false;
    const int status = statusAttribute.toInt();
    m_outcome.status = status;
    if (status != 200) {
        m_state = State::Refused;
        return true;
    }
    // Refused before the first byte is stored when the server says up front that the body is too large.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_options.maxBodySize >= 0 && announced.isValid() && announced.toLongLong() > m_options.maxBodySize) {
        fail(QStringLiteral("The download is %1 bytes, more than the %2 bytes allowed").arg(announced.toLongLong()).arg(m_options.maxBodySize));
        return true;
    }
    QString error;
    m_body = m_openBody ? m_openBody(&error) : nullptr;
    if (!m_body) {
        fail(error.isEmpty() ? QStringLiteral("The download could not be stored") : error);
        return true;
    }
    m_state = State::Accepted;
    return true;
}

void HttpsFetch::onReadyRead()
{
    if (m_state == State::Waiting) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body of a redirect that is being followed is not the answer.
        if ((status >= 300 && status < 400) || !decide()) {
            m_reply->readAll();
            return;
        }
    }
    if (m_state == State::Accepted) {
        writeAvailable();
        return;
    }
    if (m_state == State::Refused) {
        // Nothing of a refused answer is wanted: stop the transfer and report the status.
        finish();
    }
}

void HttpsFetch::onFinished()
{
    if (m_state == State::Done)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // finish() stops the reply only after disconnecting from it, so a cancellation seen here is Qt's transfer
    // timeout: the server went silent.
    const bool silent = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
    if (silent && m_options.idleTimeout.count() > 0) {
        fail(QStringLiteral("No data arrived for %1").arg(durationText(m_options.idleTimeout)));
        return;
    }
    if (error != QNetworkReply::NoError && !isHttpAnswerError(error)) {
        fail(m_reply->errorString());
        return;
    }
    if (m_state == State::Waiting && !decide()) {
        fail(QStringLiteral("The server sent no HTTP answer"));
        return;
    }
    if (m_state == State::Accepted)
        writeAvailable();
    if (m_state != State::Done)
        finish();
}

void HttpsFetch::writeAvailable()
{
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_options.maxBodySize >= 0 && m_outcome.bodySize + chunk.size() > m_options.maxBodySize) {
        fail(QStringLiteral("The download is larger than the %1 bytes allowed").arg(m_options.maxBodySize));
        return;
    }
    if (m_body->write(chunk) != chunk.size()) {
        fail(QStringLiteral("Could not write the download: ") + m_body->errorString());
        return;
    }
    m_outcome.bodySize += chunk.size();
}

void HttpsFetch::fail(const QString &text)
{
    if (m_state == State::Done)
        return;
    m_outcome.failure = text;
    finish();
}

void HttpsFetch::finish()
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    if (m_reply) {
        // Stop whatever is still coming; the reply's own finished() must not count any more.
        m_reply->disconnect(this);
        // A reply that already reports an error (a 404 still sending its page) stops when it is deleted.
        if (m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT done();
}
}
