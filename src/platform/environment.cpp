/*
 * Checks that a variable is set before reading it, so unset and empty stay distinct; system()
 * wraps this as a Lookup.
 */
#include "platform/environment.h"

#include <QtGlobal>

namespace lumarquill::environment
{
std::optional<QString> variable(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

Lookup system()
{
    return [](const QString &name) { return variable(name); };
}
}
