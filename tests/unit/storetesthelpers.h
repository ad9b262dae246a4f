#pragma once

// Test doubles and small helpers shared by the prompt store tests.

#include "model/prompt.h"
#include "platform/clipboard.h"
#include "platform/knownfolders.h"
#include "services/logservice.h"
#include "store/promptdocument.h"
#include "store/promptstore.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace storetest
{
using namespace lumarquill;

// Known folders that a test sets by hand; an empty optional is a folder the system does not report.
class TestFolders : public KnownFolders
{
public:
    std::optional<QString> applicationSupportFolder;
    std::optional<QString> documentsFolder;
    std::optional<QString> downloadsFolder;

    std::optional<QString> applicationSupport() const override { return applicationSupportFolder; }
    std::optional<QString> documents() const override { return documentsFolder; }
    std::optional<QString> downloads() const override { return downloadsFolder; }
    std::optional<QString> temp() const override { return std::nullopt; }
};

// An in-process clipboard that records every text and can be told to refuse.
class TestClipboard : public Clipboard
{
public:
    QStringList texts;
    std::optional<QString> failure;
    // What each board holds now (nothing: empty), as another program would read it.
    std::optional<QString> current;
    std::optional<QString> selection;
    // The clipboard's content is a password manager's, marked as not to be kept.
    bool secret = false;
    // The newest content handed out for putting back, while something still holds it.
    mutable QPointer<QMimeData> given;

    QCoro::Task<std::optional<QString>> setText(QString text) override
    {
        if (failure)
            co_return failure;
        texts.append(text);
        current = text;
        co_return std::nullopt;
    }
    std::unique_ptr<QMimeData> contents(Board board) const override
    {
        const std::optional<QString> &held = board == Board::Selection ? selection : current;
        if (!held)
            return nullptr;
        auto data = std::make_unique<QMimeData>();
        data->setText(*held);
        if (secret && board == Board::Clipboard)
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        given = data.get();
        return data;
    }
    bool setSelectionText(const QString &text) override
    {
        selection = text;
        return true;
    }
    void putBack(Board board, std::unique_ptr<QMimeData> earlier, const QString &ours) override
    {
        std::optional<QString> &held = board == Board::Selection ? selection : current;
        if (held != ours)
            return;
        held = earlier ? std::optional<QString>(earlier->text()) : std::nullopt;
    }
};

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline Timestamp stamp(int year, int month, int day, int hour, int minute, int second, int microsecond = 0, bool utc = false)
{
    return *Timestamp::fromFields(year, month, day, hour, minute, second, microsecond, utc);
}

inline Prompt makePrompt(const QString &id, const QString &title, const QStringList &tags = {}, bool favorite = false,
                         const QString &content = QString())
{
    return Prompt(id, title, content.isNull() ? title + QStringLiteral(" content") : content, tags, stamp(2024, 3, 5, 14, 7, 9, 120455),
                  std::nullopt, favorite);
}

inline QStringList titlesOf(const QList<Prompt> &prompts)
{
    QStringList titles;
    for (const Prompt &prompt : prompts)
        titles.append(prompt.title());
    return titles;
}

// The file layer's write with a switch: while failure is set, every write of the prompt file fails with that
// text and touches nothing, as on a full disk or in a read-only folder (which root could still write to).
class FaultyDisk
{
public:
    void fail(const QString &reason)
    {
        const QMutexLocker locker(&m_mutex);
        m_failure = reason;
    }
    void heal()
    {
        const QMutexLocker locker(&m_mutex);
        m_failure.reset();
    }
    // From now on the disk behaves as a file system without Unix modes (FAT, exFAT, some network shares): every
    // file it writes has these modes, and setting others is refused.
    void withoutUnixModes(QFile::Permissions modes)
    {
        const QMutexLocker locker(&m_mutex);
        m_fixedModes = modes;
    }
    [[nodiscard]] int refusedWrites() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_refused;
    }
    // The next write of the prompt file first runs action (on the writer thread), as if another program wrote
    // the file while the store's write was under way.
    void interfereOnce(std::function<void()> action)
    {
        const QMutexLocker locker(&m_mutex);
        m_interference = std::move(action);
    }
    // Called on the store's writer thread.
    [[nodiscard]] promptfile::WriteFunction writeFunction()
    {
        return [this](const QString &path, const promptfile::FileContent &content,
                   const promptfile::StillCurrent &stillCurrent) -> std::optional<QString> {
            std::function<void()> interference;
            std::optional<QFile::Permissions> fixedModes;
            {
                const QMutexLocker locker(&m_mutex);
                if (m_failure) {
                    ++m_refused;
                    return m_failure;
                }
                if (QFileInfo(path).fileName() == QStringLiteral("prompts.json"))
                    interference = std::exchange(m_interference, {});
                fixedModes = m_fixedModes;
            }
            if (interference)
                interference();
            if (!fixedModes)
                return promptfile::writeAtomically(path, content, stillCurrent);
            return promptfile::writeAtomicallyWith(path, content, stillCurrent, [modes = *fixedModes](QFileDevice &file, QFileDevice::Permissions) {
                static_cast<void>(file.setPermissions(modes));
                return false;
            });
        };
    }

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_failure;
    std::function<void()> m_interference;
    std::optional<QFile::Permissions> m_fixedModes;
    int m_refused = 0;
};

// One store in a temporary home: its own folders, log file, clipboard and a clock that stands still.
class StoreFixture
{
public:
    // The save delay is short here to keep the tests quick; the tests of the delay itself pass 500 ms.
    explicit StoreFixture(std::chrono::milliseconds saveDelay = std::chrono::milliseconds(20))
    {
        folders.applicationSupportFolder = home.path() + QStringLiteral("/support");
        folders.documentsFolder = home.path() + QStringLiteral("/Documents");
        folders.downloadsFolder = home.path() + QStringLiteral("/Downloads");
        log = std::make_unique<LogService>(LogService::Dependencies{[this] { return now.toDateTime(); },
                                                                    [this] { return folders.documentsFolder; }});
        log->init();
        this->saveDelay = saveDelay;
        recreate();
    }

    ~StoreFixture() { drop(); }

    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    void recreate()
    {
        drop();
        PromptStore::Dependencies dependencies;
        dependencies.log = log.get();
        dependencies.folders = &folders;
        dependencies.clipboard = &clipboard;
        dependencies.clock = [this] { return now; };
        dependencies.utcClock = utcClock;
        dependencies.saveDelay = saveDelay;
        dependencies.retryDelay = retryDelay;
        dependencies.writeFile = disk.writeFunction();
        dependencies.watchDelay = watchDelay;
        dependencies.unreadableRetryDelay = unreadableRetryDelay;
        dependencies.unreadableRetries = unreadableRetries;
        dependencies.readCopy = readCopy;
        store = std::make_unique<PromptStore>(dependencies);
        changes = std::make_unique<QSignalSpy>(store.get(), &PromptStore::changed);
        saves = std::make_unique<QSignalSpy>(store.get(), &PromptStore::saveFinished);
    }

    // Lets every save that is under way (or waiting out its delay) finish before the store goes.
    void drop()
    {
        if (store)
            settle();
        saves.reset();
        changes.reset();
        store.reset();
    }

    // Processes events until no save has been started or finished for a while.
    void settle()
    {
        const int quietMs = int(saveDelay.count()) + 200;
        for (;;) {
            const qsizetype before = saves ? saves->size() : 0;
            QTest::qWait(quietMs);
            if (!saves || saves->size() == before)
                return;
        }
    }

    void load() { QCoro::waitFor(store->load()); }
    void save() { QCoro::waitFor(store->save()); }

    [[nodiscard]] QString promptFile() const { return *folders.applicationSupportFolder + QStringLiteral("/lumarquill/prompts.json"); }
    // Where the prompt file's kept copies go.
    [[nodiscard]] QString historyFolder() const { return *folders.applicationSupportFolder + QStringLiteral("/lumarquill/history"); }

    // The entries of the log file without their time stamp prefix.
    [[nodiscard]] QStringList logEntries() const
    {
        QStringList entries;
        const QString text = QString::fromUtf8(readBytes(log->logFilePath()));
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u'['))
                entries.append(line.mid(line.indexOf(QStringLiteral("] ")) + 2));
            else if (!entries.isEmpty())
                entries.last() += u'\n' + line;
        }
        entries.removeAll(QStringLiteral("Logging service initialized"));
        return entries;
    }

    QTemporaryDir home;
    TestFolders folders;
    TestClipboard clipboard;
    Timestamp now = stamp(2024, 3, 9, 14, 5, 31, 123456);
    std::function<Timestamp()> utcClock; // names kept copies; the clock above, read as UTC, when empty
    std::chrono::milliseconds saveDelay;
    std::chrono::milliseconds retryDelay{std::chrono::hours(1)}; // retries only where a test asks for them
    std::chrono::milliseconds watchDelay{50};
    std::chrono::milliseconds unreadableRetryDelay{100};
    int unreadableRetries = 3;
    promptfile::ReadFunction readCopy; // how conflict copies are read; promptfile::readCopy when empty
    FaultyDisk disk;
    std::unique_ptr<LogService> log;
    std::unique_ptr<PromptStore> store;
    std::unique_ptr<QSignalSpy> changes;
    std::unique_ptr<QSignalSpy> saves;
};
}
