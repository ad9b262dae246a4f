/*
 * Sets the engine's call threshold to 100000 through the process environment, unless either
 * variable is already present, even empty.
 */
#include "scriptcompilation.h"

#include <QByteArray>
#include <QtGlobal>

namespace lumarquill::scriptcompilation
{
void compileOnlyHotFunctions()
{
    if (qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD") || qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER"))
        return;
    qputenv("QV4_JIT_CALL_THRESHOLD", QByteArrayLiteral("100000"));
}
}
