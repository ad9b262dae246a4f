#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumarquill
{
// The application's diagnostic log: one file per day, documents folder + "/logs/log_yyyy-MM-dd.txt".
// Entries go only to the file; the service's own housekeeping and failures go only to the console.
class LogService
{
public:
    struct Dependencies {
        std::function<QDateTime()> now;                             // the local clock
        std::function<std::optional<QString>()> documentsFolder;    // absent when the system has none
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
    void writeEntry(const QString &entryText);

    Dependencies m_dependencies;
    QString m_logFilePath;
    std::unique_ptr<QFile> m_sink;
    bool m_initialized = false;
};
}
