#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// The outcome of PromptStore::exportJson.
struct ExportResult {
    // The export file written; absent when no file could be written (the clipboard still holds the document).
    std::optional<QString> filePath;
    // Set when the export failed: the document could not be built or the clipboard refused it. Nothing was
    // exported then, and filePath is absent.
    std::optional<QString> error;

    [[nodiscard]] bool ok() const { return !error; }
};
}
