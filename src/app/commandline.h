#pragma once

#include <optional>

namespace lumarquill::commandline
{
// Reads the command line before any GUI object exists, so --version and --help work without a display and
// leave no log, lock or analytics behind. Qt's own options (-platform, -style, -qmljsdebugger, ...) are let
// through for the GUI application to take.
// Returns the exit code when the program should end here (it has printed what it had to say), or nothing when
// the window should start.
std::optional<int> handle(int argc, char *argv[]);
}
