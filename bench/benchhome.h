#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

// A throw-away home for the real executable, holding a generated library of count prompts in the prompt file's
// place; its update check goes to a closed port on this machine, never to the network. With
// LUMARQUILL_BENCH_KEEP_HOMES=<folder> the homes are made below that folder and kept (for profiling by hand).
struct BenchHome {
    explicit BenchHome(int count);

    // This process's environment with the home, the XDG folders and TMPDIR in the home, analytics off, the
    // program's trace lines on (LUMARQUILL_STARTUP_TRACE) and the display given by display (for example
    // QT_QPA_PLATFORM and DISPLAY) in place of ours.
    [[nodiscard]] std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>> &display) const;

    QTemporaryDir root;
    QString promptFile;
    qint64 fileBytes = 0;
};

// One home for each count, made at its first use and kept for the benchmark program's run.
BenchHome &benchHomeFor(int count);
