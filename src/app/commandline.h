#pragma once

#include <optional>

namespace lumarquill::commandline
{
// Reads the command line before any GUI object exists, so --version and --help work without a display and
// leave no log, lock or analytics behind. Qt's own options (-platform, -style, -qmljsdebugger, ...) are let
// through for the GUI application to take.
struct Parsed {
    // Set when the program should end here (it has printed what it had to say).
    std::optional<int> exitCode = std::nullopt;
    // --picker: the quick picker is asked for, from the running instance or in a start of its own.
    bool picker = false;
};

Parsed parse(int argc, char *argv[]);
}
