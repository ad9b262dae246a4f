/*
 * Asks the Windows shell about links and opens them; both methods are coroutines to fit the
 * interface and never suspend.
 */
#include "platform/linkopener.h"

#include <qt_windows.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace lumarquill
{
QCoro::Task<bool> ShellLinkOpener::canOpen(QUrl url)
{
    const std::wstring scheme = url.scheme().toStdWString();
    if (scheme.empty())
        co_return false;
    DWORD size = 0;
    // Without a buffer the call only reports the length needed, and S_FALSE is its success result.
    const HRESULT result = AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_EXECUTABLE, scheme.c_str(), L"open", nullptr, &size);
    co_return result == S_FALSE || result == S_OK;
}

QCoro::Task<bool> ShellLinkOpener::open(QUrl url)
{
    const std::wstring target = url.toString(QUrl::FullyEncoded).toStdWString();
    const auto instance = ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW signals success by a value above 32, not by a real handle.
    co_return reinterpret_cast<INT_PTR>(instance) > 32;
}
}
