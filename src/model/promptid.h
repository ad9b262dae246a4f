#pragma once

#include <QString>

namespace lumarquill
{
// A new prompt id: 16 bytes from the system's cryptographically secure random source, marked as an RFC 4122
// version 4 UUID and written in its lower-case 8-4-4-4-12 text form.
[[nodiscard]] QString newPromptId();
}
