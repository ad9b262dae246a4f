#pragma once

#include <QCoroTask>
#include <QUrl>

namespace lumarquill
{
// Opens links with the system's default handler, after asking whether the link's scheme has one.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    [[nodiscard]] virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> open(QUrl url) = 0;
};

#ifdef Q_OS_WIN
// The shell's URL association (AssocQueryString) and ShellExecute.
class ShellLinkOpener : public LinkOpener
#else
// xdg-mime tells whether a handler is registered for the scheme; xdg-open starts it.
class XdgLinkOpener : public LinkOpener
#endif
{
public:
    [[nodiscard]] QCoro::Task<bool> canOpen(QUrl url) override;
    [[nodiscard]] QCoro::Task<bool> open(QUrl url) override;
};
}
