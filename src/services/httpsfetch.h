#pragma once

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace lumarquill
{
// Ends a fetch from outside (a Cancel button): the fetch fails with "The download was cancelled".
class FetchCancel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void cancel()
    {
        if (std::exchange(m_cancelled, true))
            return;
        Q_EMIT cancelled();
    }
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// One GET of an https address under the update channel's rules: the certificate is verified, redirects are
// followed at most maxRedirects times and never to a less safe scheme. The fetch fails when idleTimeout passes
// without a byte arriving, when the whole transfer takes longer than deadline, and when it is cancelled. Any other scheme is refused
// before a connection is made. A 200 answer's body is written piece by piece, as it arrives, into the device that
// openBody hands out when the body begins; other answers are not read. A body larger than maxBodySize fails as
// soon as its announced length or its received bytes exceed it, before anything beyond the limit is written.
class HttpsFetch : public QObject
{
    Q_OBJECT

public:
    struct Options {
        std::optional<QSslConfiguration> tls; // the system's trusted authorities when absent
        int maxRedirects = 5;
        qint64 maxBodySize = -1; // no limit when negative
        std::chrono::milliseconds idleTimeout {0}; // no limit when zero
        std::chrono::milliseconds deadline {0}; // for the whole transfer; no limit when zero
        QPointer<FetchCancel> cancel; // none when null
    };

    struct Outcome {
        std::optional<QString> failure; // network, certificate, redirect or writing failure
        int status = 0; // the final HTTP status; 0 when no answer arrived
        qint64 bodySize = 0; // bytes written to the body device

        [[nodiscard]] bool succeeded() const { return !failure && status == 200; }
    };

    // Gives the open device for a 200 answer's body, or nothing with the reason in *error. Called at most once.
    using OpenBody = std::function<QIODevice *(QString *error)>;

    [[nodiscard]] static QCoro::Task<Outcome> get(QNetworkAccessManager *network, QUrl url, Options options, OpenBody openBody);

Q_SIGNALS:
    void done();

private:
    enum class State { Waiting, Accepted, Refused, Done };

    HttpsFetch(Options options, OpenBody openBody);
    ~HttpsFetch() override;

    void begin(QNetworkAccessManager *network, const QUrl &url);
    void onReadyRead();
    void onFinished();
    // Looks at the final answer once it is known; false while only redirects have been seen.
    bool decide();
    void writeAvailable();
    void fail(const QString &text);
    void finish();

    Options m_options;
    OpenBody m_openBody;
    QPointer<QNetworkReply> m_reply;
    QIODevice *m_body = nullptr;
    State m_state = State::Waiting;
    Outcome m_outcome;
};
}
