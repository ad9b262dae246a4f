#pragma once

#include <QString>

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
    // --import FILE: the file (absolute) is previewed for import, in the running instance or in a start of its own.
    QString importFile = {};
    // --export FILE: the library is written to the file (absolute), by the running instance or without a window.
    QString exportFile = {};
};

Parsed parse(int argc, char *argv[]);
}
