#pragma once

namespace lumarquill
{
// Ends the process with exitCode once the application has saved, closed and delivered everything. On Windows
// the process ends there and then: after the last window closed, the C++ runtime of MinGW's POSIX threads was
// seen to wait forever in its own clean-up (under Wine), leaving a process without a window. Elsewhere the
// ordinary exit runs.
[[noreturn]] void endProcess(int exitCode);
}
