#include "delayedpastewatch.h"

#include <QThread>

#include <qt_windows.h>

#include <cstring>

namespace lumarquill
{
namespace
{
constexpr wchar_t windowClassName[] = L"LumarquillPasteWatch";

// A window only for messages: the clipboard's owner while the prompt waits.
HWND makeWindow(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = windowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Another program may have the clipboard open for a moment.
bool openClipboard(HWND window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(window))
            return true;
        QThread::msleep(10);
    }
    return false;
}
}

struct DelayedPasteWatch::Window {
    HWND handle = nullptr;
    static LRESULT CALLBACK procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
};

LRESULT CALLBACK DelayedPasteWatch::Window::procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *watch = reinterpret_cast<DelayedPasteWatch *>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (!watch)
        return DefWindowProcW(handle, message, wParam, lParam);
    switch (message) {
    case WM_RENDERFORMAT: {
        if (wParam != CF_UNICODETEXT)
            return 0;
        // The program asking has the clipboard open, with a window of its own (or of its OLE) in most cases.
        DWORD asker = 0;
        if (const HWND opener = GetOpenClipboardWindow())
            GetWindowThreadProcessId(opener, &asker);
        watch->m_rendered = watch->render();
        if (watch->m_rendered && asker != 0 && asker == watch->m_targetProcess)
            watch->tellLater(Outcome::Taken);
        return 0;
    }
    case WM_RENDERALLFORMATS:
        if (openClipboard(handle)) {
            if (GetClipboardOwner() == handle && !watch->m_rendered)
                watch->m_rendered = watch->render();
            CloseClipboard();
        }
        return 0;
    case WM_DESTROYCLIPBOARD:
        // Emptied by another program (or by this one putting the earlier content back, once told).
        watch->tellLater(Outcome::Replaced);
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

DelayedPasteWatch::DelayedPasteWatch(const QString &text, unsigned long targetProcess, std::function<void(Outcome)> tell)
    : PasteWatch(std::move(tell))
    , m_window(std::make_unique<Window>())
    , m_text(text)
    , m_targetProcess(targetProcess)
{ }

std::unique_ptr<DelayedPasteWatch> DelayedPasteWatch::start(
    const QString &text, unsigned long targetProcess, std::function<void(Outcome)> tell)
{
    std::unique_ptr<DelayedPasteWatch> watch(new DelayedPasteWatch(text, targetProcess, std::move(tell)));
    const HWND window = makeWindow(&Window::procedure);
    if (!window)
        return nullptr;
    watch->m_window->handle = window;
    if (!openClipboard(window))
        return nullptr;
    bool offered = false;
    if (EmptyClipboard()) {
        // Asked for at the first reading; Windows makes the other text formats from this one. (A format offered
        // for later rendering gives no handle back.)
        SetClipboardData(CF_UNICODETEXT, nullptr);
        offered = GetClipboardOwner() == window && IsClipboardFormatAvailable(CF_UNICODETEXT);
        if (const UINT mark = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")) {
            if (HGLOBAL zero = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DWORD)); zero && !SetClipboardData(mark, zero))
                GlobalFree(zero);
        }
    }
    // Only once it owns the clipboard does the window hear of it.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(watch.get()));
    CloseClipboard();
    return offered ? std::move(watch) : nullptr;
}

DelayedPasteWatch::~DelayedPasteWatch()
{
    // Ending puts the text on the clipboard, which the window hears of: nothing of that is told.
    stopTelling();
    const HWND window = m_window->handle;
    if (!window)
        return;
    // The prompt stays: rendered now, as the owner window goes.
    if (GetClipboardOwner() == window && !m_rendered && openClipboard(window)) {
        if (GetClipboardOwner() == window)
            m_rendered = render();
        CloseClipboard();
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

bool DelayedPasteWatch::render() const
{
    // Windows programs expect CRLF line ends in text from the clipboard.
    QString text = m_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    const SIZE_T bytes = SIZE_T(text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void *data = GlobalLock(memory);
    if (!data) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(data, text.utf16(), bytes - sizeof(wchar_t));
    static_cast<wchar_t *>(data)[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}
}
