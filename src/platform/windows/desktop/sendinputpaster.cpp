#include "sendinputpaster.h"

#include "delayedpastewatch.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <qt_windows.h>

namespace lumarquill
{
std::optional<WindowPaster::Target> SendInputPaster::focusedWindow()
{
    m_targetProcess = 0;
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return std::nullopt;
    for (QWindow *ours : QGuiApplication::allWindows()) {
        if (ours->handle() && HWND(ours->winId()) == foreground)
            return std::nullopt;
    }
    wchar_t name[256] = {};
    const int length = GetClassNameW(foreground, name, int(std::size(name)));
    const QString windowClass = length > 0 ? QString::fromWCharArray(name, length) : QString();
    // Opened from the tray icon, the task bar has the foreground: nothing to paste into there.
    if (windowClass == QStringLiteral("Shell_TrayWnd") || windowClass == QStringLiteral("NotifyIconOverflowWindow")
        || windowClass == QStringLiteral("TopLevelWindowForOverflowXamlIsland"))
        return std::nullopt;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    m_targetProcess = process;
    return Target{windowClass, pasteKeysForWindowClass(windowClass)};
}

std::unique_ptr<PasteWatch> SendInputPaster::watchPaste(const QString &text, std::function<void(PasteWatch::Outcome)> tell)
{
    if (m_targetProcess == 0)
        return nullptr;
    return DelayedPasteWatch::start(text, m_targetProcess, std::move(tell));
}

bool SendInputPaster::press(PasteKeys keys)
{
    QList<WORD> codes;
    switch (keys) {
    case PasteKeys::CtrlV:
        codes = {VK_CONTROL, 'V'};
        break;
    case PasteKeys::CtrlShiftV:
        codes = {VK_CONTROL, VK_SHIFT, 'V'};
        break;
    case PasteKeys::ShiftInsert:
        codes = {VK_SHIFT, VK_INSERT};
        break;
    }
    QList<INPUT> inputs;
    const auto add = [&inputs](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        // Insert is one of the extended keys: without the flag it would be the number pad's 0.
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (code == VK_INSERT ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs << input;
    };
    for (const WORD code : std::as_const(codes))
        add(code, false);
    for (auto code = codes.crbegin(); code != codes.crend(); ++code)
        add(*code, true);
    // All in one call, so no key the person presses meanwhile comes in between.
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == UINT(inputs.size());
}
}
