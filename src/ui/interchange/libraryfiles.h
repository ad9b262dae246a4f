#pragma once

#include "model/prompt.h"
#include "store/formats/libraryformats.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarquill
{
class DialogRequest;
class LibraryActions;
class Notices;
class PromptStore;
class QmlDialogs;

// Library files in and out. A file chosen in the settings, dropped on the window or named by --import is read on
// a worker while one preview dialog shows that it is busy, then says what the file holds; nothing changes until
// Add (the library's merge rule, undoable) or Replace (the paste import's replacement, kept copy and Undo) is
// chosen. Export writes the library in the kind the file's extension names.
class LibraryFiles : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool ready READ isReady NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList firstTitles READ firstTitles NOTIFY changed)
    Q_PROPERTY(int promptCount READ promptCount NOTIFY changed)
    Q_PROPERTY(int newCount READ newCount NOTIFY changed)
    Q_PROPERTY(int existingCount READ existingCount NOTIFY changed)

public:
    struct Dependencies {
        PromptStore *store = nullptr;
        QmlDialogs *dialogs = nullptr; // where the preview shows
        Notices *notices = nullptr;
        LibraryActions *library = nullptr; // the paste import's notice and Undo
        std::function<bool()> isChinese;
        std::function<QDateTime()> now = {}; // the system clock when empty
    };
    // How many titles the preview lists.
    static constexpr int titlesShown = 5;

    explicit LibraryFiles(Dependencies dependencies, QObject *parent = nullptr);

    // Reads the file (or folder) and shows the preview; a preview already open shows the new file instead, or
    // once its Add or Replace is done.
    Q_INVOKABLE void preview(const QUrl &file);
    void previewPath(const QString &path);
    // The preview's buttons. Each closes it.
    Q_INVOKABLE void add() { addFlow(); }
    Q_INVOKABLE void replace() { replaceFlow(); }
    Q_INVOKABLE void cancel();
    // Writes the library to the file chosen in the settings, with a notice of how it went.
    Q_INVOKABLE void exportTo(const QUrl &file) { exportFlow(localPath(file)); }
    // A chooser's answer as a path: a file URL, or (as Qt's own chooser gives a typed name) a bare path.
    [[nodiscard]] static QString localPath(const QUrl &file);

    QCoro::Task<> addFlow();
    QCoro::Task<> replaceFlow();
    QCoro::Task<> exportFlow(QString path);
    struct Exported {
        bool ok = false;
        QString text; // what was written, or why not, in one line of English (for the console)
        LibraryFileError problem; // why not, for the notice
    };
    // Writes the library as it is now to the file, on a worker; reports the event once written.
    QCoro::Task<Exported> exportFile(QString path);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QStringList firstTitles() const { return m_titles; }
    [[nodiscard]] int promptCount() const { return int(m_records.size()); }
    [[nodiscard]] int newCount() const { return m_newCount; }
    [[nodiscard]] int existingCount() const { return m_existingCount; }

    // The language changed: the texts are made again.
    void languageChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> readFlow(QString path, quint64 reading);
    void clear();
    void closePreview();
    // Add or Replace is done: the preview closes, and a file asked for meanwhile is previewed.
    void finishAction();
    [[nodiscard]] bool chinese() const;

    Dependencies m_dependencies;
    QPointer<DialogRequest> m_request;
    quint64 m_reading = 0; // the preview's number: a read finished after another began (or a cancel) is dropped
    bool m_busy = false;
    bool m_ready = false;
    bool m_acting = false;
    QString m_path;
    QString m_waiting; // asked for while Add or Replace was saving
    QString m_format;
    std::optional<LibraryFileError> m_error;
    QList<Prompt> m_records;
    QStringList m_titles;
    int m_newCount = 0;
    int m_existingCount = 0;
    bool m_folder = false; // a folder of Markdown files was read
};
}
