/*
 * Turns calls from C++ into requests for whoever listens to requested(), and keeps the state of
 * notices and open popups. The typed dialog calls go through ask(), which suspends them until the
 * request is finished; they then read its value, and a request that was not accepted gives false
 * or nullopt. post() hands its request back without waiting. Transient notices share one counter
 * and one action slot, so only the newest can be acted on.
 */
#include "qmldialogs.h"

#include "model/templatevariables.h"

#include <QCoroSignal>
#include <QMetaMethod>
#include <QPointer>

namespace lumarquill
{
QmlDialogs::QmlDialogs(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<DialogRequest *> QmlDialogs::ask(QString kind, QVariantMap arguments)
{
    // The request belongs to this object, so it outlives the dialog that answers it.
    auto *request = new DialogRequest(std::move(kind), std::move(arguments), this);
    // With no listener nobody would answer, and the caller would stay suspended.
    if (!isSignalConnected(QMetaMethod::fromSignal(&QmlDialogs::requested)))
        request->dismiss();
    else
        emit requested(request);
    // A request can be finished before the emit returns; waiting then would miss the signal that
    // had already gone out.
    if (!request->isFinished())
        co_await qCoro(request, &DialogRequest::finished);
    // Deletion waits for the event loop, so the caller resumed by co_return can still read the
    // answer, but must not keep the pointer beyond that.
    request->deleteLater();
    co_return request;
}

DialogRequest *QmlDialogs::post(QString kind, QVariantMap arguments)
{
    // The release is connected before the request goes out, so a request finished during the emit
    // is released too.
    auto *request = new DialogRequest(std::move(kind), std::move(arguments), this);
    // Released once answered or closed, after everyone waiting on finished() has been told.
    connect(request, &DialogRequest::finished, request, &QObject::deleteLater, Qt::QueuedConnection);
    if (!isSignalConnected(QMetaMethod::fromSignal(&QmlDialogs::requested)))
        request->dismiss();
    else
        emit requested(request);
    return request;
}

void QmlDialogs::showShortcuts(const QString &pickerShortcut)
{
    post(QStringLiteral("shortcuts"), { { QStringLiteral("pickerShortcut"), pickerShortcut } });
}

QCoro::Task<std::optional<Prompt>> QmlDialogs::editPrompt(std::optional<Prompt> prompt)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("prompt"), prompt ? QVariant::fromValue(*prompt) : QVariant());
    QCoro::Task<DialogRequest *> asking = ask(QStringLiteral("editor"), arguments);
    const DialogRequest *request = co_await asking;
    // An accepted answer that holds no Prompt counts as cancelled.
    if (!request->isAccepted() || !request->value().canConvert<Prompt>())
        co_return std::nullopt;
    co_return request->value().value<Prompt>();
}

QCoro::Task<bool> QmlDialogs::confirm(QString title, QString message)
{
    return confirmAction(std::move(title), std::move(message), QString());
}

QCoro::Task<bool> QmlDialogs::confirmAction(QString title, QString message, QString confirmLabel)
{
    // An empty label leaves the dialog's own "OK".
    const QVariantMap arguments { { QStringLiteral("title"), title }, { QStringLiteral("message"), message },
        { QStringLiteral("confirmText"), confirmLabel } };
    QCoro::Task<DialogRequest *> asking = ask(QStringLiteral("confirm"), arguments);
    const DialogRequest *request = co_await asking;
    co_return request->isAccepted() && request->value().toBool();
}

QCoro::Task<bool> QmlDialogs::folderPath(QString folder)
{
    QCoro::Task<DialogRequest *> asking = ask(QStringLiteral("folderPath"), { { QStringLiteral("path"), folder } });
    const DialogRequest *request = co_await asking;
    co_return request->isAccepted() && request->value().toBool();
}

QCoro::Task<std::optional<FilledTemplate>> QmlDialogs::fillVariables(QString content)
{
    const QVariantMap arguments{{QStringLiteral("content"), content}};
    QCoro::Task<DialogRequest *> asking = ask(QStringLiteral("variables"), arguments);
    const DialogRequest *request = co_await asking;
    if (!request->isAccepted())
        co_return std::nullopt;
    // The dialog answers {text, values}, the values in the order of the content's names.
    const QVariantMap answer = request->value().toMap();
    // Names are extracted again from the same content, so values[0] belongs to names[0], and so
    // on.
    co_return FilledTemplate{
        .text = answer.value(QStringLiteral("text")).toString(),
        .names = extractVariables(content),
        .values = answer.value(QStringLiteral("values")).toStringList(),
    };
}

QCoro::Task<std::optional<QString>> QmlDialogs::importText()
{
    QCoro::Task<DialogRequest *> asking = ask(QStringLiteral("import"), {});
    const DialogRequest *request = co_await asking;
    if (!request->isAccepted())
        co_return std::nullopt;
    // An accepted empty text comes back as an empty string, distinct from nullopt.
    co_return request->value().toString();
}

void QmlDialogs::setPopupOpen(QObject *popup, bool open)
{
    // Repeats change nothing: opening a popup already held, or closing one that is not, makes both
    // sides equal.
    if (!popup || m_openPopups.contains(popup) == open)
        return;
    if (open)
        m_openPopups.insert(popup, connect(popup, &QObject::destroyed, this, [this, popup] { setPopupOpen(popup, false); }));
    else
        disconnect(m_openPopups.take(popup));
    emit popupsOpenChanged();
}

void QmlDialogs::show(const QString &text)
{
    // The new number and the cleared slot retire the previous action: if notice 3 had one, this
    // becomes 4 and runNoticeAction(3) returns early.
    ++m_notice;
    m_noticeAction = {};
    emit noticeRequested(text);
}

void QmlDialogs::showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    // Stored before the emit, so a listener that chooses the action at once finds it.
    m_noticeAction = std::move(action);
    emit actionNoticeRequested(text, actionLabel, ++m_notice);
}

void QmlDialogs::runNoticeAction(int notice)
{
    if (notice != m_notice || !m_noticeAction)
        return;
    // Once only: the action is gone before it runs, so a second press (or a notice it shows) finds none.
    const std::function<void()> action = std::exchange(m_noticeAction, {});
    action();
}

void QmlDialogs::setStanding(const QString &text)
{
    if (text == m_standingNotice)
        return;
    m_standingNotice = text;
    emit standingNoticeChanged();
}
}
