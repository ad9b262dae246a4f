/*
 * Answers link questions by running the desktop's xdg tools as child processes: canOpen awaits
 * xdg-mime and reads what it prints, while open only starts xdg-open and does not wait for it.
 */
#include "platform/linkopener.h"

#include <QCoroProcess>
#include <QProcess>

#include <chrono>

namespace lumarquill
{
QCoro::Task<bool> XdgLinkOpener::canOpen(QUrl url)
{
    const QString scheme = url.scheme();
    if (scheme.isEmpty())
        co_return false;
    QProcess query;
    query.setProgram(QStringLiteral("xdg-mime"));
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    query.setStandardErrorFile(QProcess::nullDevice());
    // A tool that cannot be started counts as no handler.
    const bool started = co_await qCoro(query).start(QIODevice::ReadOnly, std::chrono::seconds(5));
    if (!started)
        co_return false;
    const bool finished = co_await qCoro(query).waitForFinished(std::chrono::seconds(10));
    if (!finished || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        co_return false;
    // Exit code 0 alone is not enough: printed text such as "browser.desktop" gives true, a bare
    // newline gives false.
    co_return !query.readAllStandardOutput().trimmed().isEmpty();
}

QCoro::Task<bool> XdgLinkOpener::open(QUrl url)
{
    // startDetached runs xdg-open directly (no shell), so the link text cannot become a command.
    co_return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
}
