// How long one log entry takes to reach the file (format, encode, append, flush).
#include "services/logservice.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_LogInfoEntry(benchmark::State &state)
{
    QTemporaryDir documents;
    lumarquill::LogService log({[] { return QDateTime::currentDateTime(); },
                                [&] { return std::optional(documents.path()); }});
    log.init();
    const QString message = QStringLiteral("Toggling favorite for prompt id: 0b7e2f8c-3f1a-4c55-9d6e-1a2b3c4d5e6f");
    for (auto _ : state)
        log.info(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogInfoEntry);

BENCHMARK_MAIN();
