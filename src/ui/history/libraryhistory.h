#pragma once

#include "keptcopytitles.h"
#include "model/prompt.h"
#include "store/keptcopies.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <vector>

namespace lumarquill
{
class Dialogs;
class Clipboard;
class Notices;
class PromptStore;

// The library history page's view-model: every kept copy of the prompt file, newest first, with when it was
// kept (local time), why, how many prompts it holds and its size; and what the page does with one: restore it
// (after a confirmation naming the date and both counts; the current library is kept first), merge it into the
// library, look inside it (its titles, searchable), or show its folder. The folder is listed and every copy
// counted on workers, so a large history never holds up the window; a count comes in as soon as its copy is read.
class LibraryHistory : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool listing READ isListing NOTIFY listingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The titles of the copy last looked into.
    Q_PROPERTY(lumarquill::KeptCopyTitles *copyTitles READ copyTitles CONSTANT)

public:
    enum Role {
        WhenRole = Qt::UserRole + 1, // "yyyy-MM-dd HH:mm:ss", local time
        WhyRole, // the kind, in words
        KindRole, // "before-import", "before-merge", "unreadable", "conflict", "before-restore"
        CountTextRole, // "12 prompts", "Reading…", "Cannot be read" or "Too large to read"
        SizeTextRole, // "3.1 KB"
        ReadableRole, // counted and readable: it can be restored or merged
        SummaryRole, // the entry in one line, for screen readers
        FilePathRole,
        PromptsRole, // how many prompts the copy holds; -1 while counting or when it cannot be read
    };

    struct Dependencies {
        PromptStore *store = nullptr;
        Dialogs *dialogs = nullptr;
        Notices *notices = nullptr;
        std::function<bool()> isChinese;
        // The system's file manager: false when none took the folder, whose path is then shown to be copied.
        std::function<QCoro::Task<bool>(QString folder)> openFolder;
        Clipboard *clipboard = nullptr;
        std::function<void()> showPage; // opens the page over the window
    };

    explicit LibraryHistory(Dependencies dependencies, QObject *parent = nullptr);
    ~LibraryHistory() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool isListing() const { return m_listing; }
    [[nodiscard]] int count() const { return int(m_entries.size()); }
    // Whether every listed copy has been counted.
    [[nodiscard]] bool allCounted() const;

    // The settings row: lists the history afresh and opens the page.
    Q_INVOKABLE void open();
    // The page closed: the list no longer follows the saves.
    Q_INVOKABLE void pageClosed() { m_shown = false; }
    Q_INVOKABLE void refresh() { static_cast<void>(refreshFlow()); }
    Q_INVOKABLE void restore(int row) { static_cast<void>(restoreFlow(row)); }
    Q_INVOKABLE void merge(int row) { static_cast<void>(mergeFlow(row)); }
    Q_INVOKABLE void showInFolder(int row);
    // Reads the row's copy into copyTitles.
    Q_INVOKABLE void lookInside(int row);
    [[nodiscard]] KeptCopyTitles *copyTitles() { return &m_copyTitles; }

    // The flows themselves, for callers that wait for their end. The listing ends before the counts come in.
    QCoro::Task<> refreshFlow();
    QCoro::Task<> restoreFlow(int row);
    QCoro::Task<> mergeFlow(int row);
    // Opens the entry's folder, or shows its path, copied when the person chooses.
    QCoro::Task<> showInFolderFlow(int row);

    // The language changed: every text is told again.
    void languageChanged();

Q_SIGNALS:
    void listingChanged();
    void countChanged();
    // A copy has been counted (or found unreadable).
    void counted();

private:
    struct Entry {
        promptfile::KeptCopy copy;
        std::optional<int> prompts; // nothing while counting; -1 when it cannot be read, -2 when too large to read
    };
    [[nodiscard]] bool chinese() const;
    [[nodiscard]] QString whenText(const Entry &entry) const;
    [[nodiscard]] QString whyText(const Entry &entry) const;
    [[nodiscard]] QString countText(const Entry &entry) const;
    [[nodiscard]] QString summary(const Entry &entry) const;
    void startCounting();
    [[nodiscard]] std::optional<Entry> entryAt(int row) const;
    struct ReadEntry {
        Entry entry;
        QList<Prompt> records;
    };
    // The row's entry with the records of its copy; a copy that cannot be read is told in a notice instead.
    QCoro::Task<std::optional<ReadEntry>> readEntry(int row);

    Dependencies m_dependencies;
    std::vector<Entry> m_entries;
    bool m_listing = false;
    bool m_listAgain = false;
    bool m_shown = false;
    quint64 m_generation = 0; // counts of an earlier listing are dropped
    QThreadPool m_counting;
    KeptCopyTitles m_copyTitles;
};
}
