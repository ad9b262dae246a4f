#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace lumarquill
{
// The application's diagnostic log: one file per day, documents folder + "/logs/log_yyyy-MM-dd.txt", the folder
// private to its owner (0700) and the files too (0600). Entries go only to the file; the service's own
// housekeeping and failures go only to the console. Each entry is one line: control characters in the texts
// callers pass are escaped (escapeControls), so only an error entry spans lines, in the form it defines.
class LogService
{
public:
    struct Dependencies {
        std::function<QDateTime()> now;                             // the local clock
        std::function<std::optional<QString>()> documentsFolder;    // absent when the system has none
        // For tests: asked at each step through the clean-up's folder listing (0 when it is opened, then after
        // each entry); an error it gives makes that step fail as a failing disk would.
        std::function<std::error_code(int step)> listingFault = {};
    };

    // The process-wide instance, wired to the system clock and the platform's documents folder. Never destroyed.
    static LogService &instance();

    explicit LogService(Dependencies dependencies);

    // Prepares the folder, removes files older than seven days and opens today's file for appending.
    // Never fails to its caller; a second call after success does nothing.
    void init();

    void info(const QString &message);
    void warning(const QString &message);
    void debug(const QString &message);
    void error(const QString &message, const std::optional<QString> &err = std::nullopt,
               const std::optional<QString> &trace = std::nullopt);

    [[nodiscard]] bool isInitialized() const;
    [[nodiscard]] QString logFilePath() const;

    // Seven days, to the microsecond.
    static constexpr qint64 retentionMicroseconds = 604800000000LL;

private:
    void cleanUp(const QString &folder);
    void cleanUpEntry(const std::filesystem::directory_entry &entry, const QDateTime &cutOff);
    void injectListingFault(int step, std::error_code &error) const;
    void writeEntry(const QString &entryText);

    Dependencies m_dependencies;
    QString m_logFilePath;
    std::unique_ptr<QFile> m_sink;
    bool m_initialized = false;
};
}
