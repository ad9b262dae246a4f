#include "platform/windows/pipeowner.h"

#include <QByteArray>

#include <memory>
#include <optional>

#include <sddl.h>

namespace lumarquill::pipeowner
{
namespace
{
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user a process runs as, as its token says: a TOKEN_USER in a buffer.
std::optional<QByteArray> userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return std::nullopt;
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return std::nullopt;
    QByteArray buffer(qsizetype(size), '\0');
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return std::nullopt;
    return buffer;
}

PSID sidIn(QByteArray &user)
{
    return reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
}

QString fullPipeName(const QString &name)
{
    const QString prefix = QStringLiteral("\\\\.\\pipe\\");
    return name.startsWith(prefix) ? name : prefix + name;
}
}

bool serverIsThisUser(HANDLE pipe)
{
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid))
        return false;
    // The server cannot end and hand its number on while this end is connected to it.
    const Handle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!server)
        return false;
    std::optional<QByteArray> theirs = userOf(server.get());
    std::optional<QByteArray> ours = userOf(GetCurrentProcess());
    return theirs && ours && EqualSid(sidIn(*theirs), sidIn(*ours));
}

FirstInstance::FirstInstance(const QString &name)
{
    std::optional<QByteArray> user = userOf(GetCurrentProcess());
    wchar_t *sid = nullptr;
    if (!user || !ConvertSidToStringSidW(sidIn(*user), &sid))
        return;
    // Owned by this user and open to this user alone, as Qt makes its own instances; the first instance's
    // security is the pipe's.
    const QString sddl = QStringLiteral("O:%1D:P(A;;FA;;;%1)").arg(QString::fromWCharArray(sid));
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<const wchar_t *>(sddl.utf16()), SDDL_REVISION_1, &descriptor, nullptr))
        return;
    SECURITY_ATTRIBUTES attributes { sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE };
    // As Qt's: duplex, bytes, no buffer, any number of instances; every instance of a pipe must agree on these.
    m_pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(fullPipeName(name).utf16()),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
        PIPE_UNLIMITED_INSTANCES, 0, 0, 3000, &attributes);
    LocalFree(descriptor);
    // Wine makes the instance whether or not the pipe exists; the number of instances tells.
    DWORD instances = 0;
    if (m_pipe != INVALID_HANDLE_VALUE && GetNamedPipeHandleStateW(m_pipe, nullptr, &instances, nullptr, nullptr, nullptr, 0)
        && instances > 1) {
        CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }
}

FirstInstance::~FirstInstance()
{
    if (m_pipe != INVALID_HANDLE_VALUE)
        CloseHandle(m_pipe);
}
}
