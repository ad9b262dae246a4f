#include "platform/desktop/folderopener.h"

#include <QCoroSignal>
#include <QProcess>
#include <QUrl>

namespace lumarquill
{
QCoro::Task<bool> openFolderInFileManager(QString folder)
{
    // xdg-open itself, rather than Qt's opener, which starts it detached and so takes its "no method available
    // for opening" (exit 3, where no file manager is installed) for success. Not parented: ending this program
    // must not end a file manager that xdg-open runs in its place.
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({ QUrl::fromLocalFile(folder).toString() });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QIODevice::ReadOnly);
    while (process->state() != QProcess::NotRunning)
        co_await qCoro(process, &QProcess::stateChanged);
    const bool opened
        = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
}
}
