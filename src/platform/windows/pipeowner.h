#pragma once

#include <QString>

#include <windows.h>

namespace lumarquill::pipeowner
{
// Whether the process serving the other end of a connected named pipe runs as the user this process runs as.
// One that cannot be asked is not.
bool serverIsThisUser(HANDLE pipe);

// The first instance of the named pipe name ("\\.\pipe\" is added when missing), open to this user only: it
// fails when the pipe exists, whoever made it. Held, it lets further instances of this process's own join the
// pipe and no one else's; a client that reaches it before those are made finds it closed and tries again.
class FirstInstance
{
public:
    explicit FirstInstance(const QString &name);
    ~FirstInstance();
    FirstInstance(const FirstInstance &) = delete;
    FirstInstance &operator=(const FirstInstance &) = delete;

    explicit operator bool() const { return m_pipe != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
};
}
