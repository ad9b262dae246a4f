#pragma once

#include "store/promptfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <optional>

namespace lumarquill
{
class LogService;
class SettingsStore;
}

namespace lumarquill::picker
{
// The values last typed for each placeholder name, offered again under the fields of the fill dialog and of the
// picker. Kept on this machine only, beside usage.json in template-values.json, never in the prompt file: a
// value may be anything a person typed. The file is read once at start on the writer thread (a regular file of
// at most maxFileSize bytes); every change is written in full through a private temporary file that replaces
// the old one only once complete. A file that cannot be read is kept aside as
// template-values.unreadable-<time stamp>.json and ignored. Lives on the UI thread; writes run in order on a
// thread of its own.
class TemplateValues : public QObject
{
    Q_OBJECT

    // The person's choice, saved; on until turned off. Off, nothing new is kept and nothing is offered.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // Changes with every change of the values, for bindings that call valuesFor().
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Whether any value is kept (also while turned off), for the Forget button.
    Q_PROPERTY(bool hasValues READ hasValues NOTIFY changed)

public:
    static constexpr auto enabledKey = "templates.rememberValues";
    static constexpr int maxValuesPerName = 5;
    // The least lately used names go first beyond this.
    static constexpr int maxNames = 200;
    // Longer values are not kept: a shortened one would offer what nobody typed.
    static constexpr int maxValueLength = 500;
    // Far above what the caps above can write (about 1.5 MB of Chinese); anything larger was not written by us.
    static constexpr qint64 defaultMaxFileSize = 2 * 1024 * 1024;

    struct Dependencies {
        LogService *log = nullptr; // LogService::instance() when null
        promptfile::WriteFunction writeFile = {}; // promptfile::writeAtomically when empty
        SettingsStore *settings = nullptr; // the platform's store when null
        qint64 maxFileSize = defaultMaxFileSize;
    };

    // filePath: where the file lives; without one the values are only kept until the application ends.
    explicit TemplateValues(std::optional<QString> filePath, QObject *parent = nullptr);
    TemplateValues(std::optional<QString> filePath, Dependencies dependencies, QObject *parent = nullptr);
    // Waits for the writes already started.
    ~TemplateValues() override;

    // template-values.json in the prompt file's folder.
    [[nodiscard]] static std::optional<QString> pathBeside(const std::optional<QString> &promptFilePath);
    [[nodiscard]] const std::optional<QString> &filePath() const { return m_filePath; }

    // Starts reading the file on the writer thread; loaded() follows. Values kept meanwhile count as newer than
    // the file's, and nothing is written until it has been read.
    void load();

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] bool hasValues() const { return !m_entries.isEmpty(); }

    // The values last used for the name, newest first, each once; none while turned off.
    Q_INVOKABLE [[nodiscard]] QStringList valuesFor(const QString &name) const;
    // A fill completed with these values, one per name: each becomes its name's newest. Nothing while turned off.
    void remember(const QStringList &names, const QStringList &values);
    // Erases every value, in memory and on disk (the file and any copy of it kept aside).
    Q_INVOKABLE void forget();

    // Blocks until every write started so far has finished (closing, tests).
    void waitForWrites();

    struct Entry {
        QString name;
        QStringList values; // newest first
    };

Q_SIGNALS:
    void changed();
    void enabledChanged();
    // The read that load() started has ended, whatever it found.
    void loaded();
    // A write failed (reason); the values stay in memory and the next change writes them again.
    void writeFailed(const QString &reason);

private:
    [[nodiscard]] LogService &log() const;
    [[nodiscard]] SettingsStore &settings() const;
    void rememberOne(const QString &name, const QString &value);
    void notify();
    void writeSoon();
    struct LoadResult;
    void applyLoaded(const LoadResult &result);

    std::optional<QString> m_filePath;
    Dependencies m_dependencies;
    QList<Entry> m_entries; // the name used last first
    bool m_enabled = true;
    int m_revision = 0;
    // A file that could not be read and could not be kept aside either is never overwritten.
    bool m_writable = true;
    bool m_loading = false;
    // Forget was chosen while the file was being read: what the read finds is dropped.
    bool m_forgottenWhileLoading = false;
    bool m_closing = false;
    QThreadPool m_writerPool; // one thread
    std::atomic<quint64> m_newestWrite { 0 };
};
}
