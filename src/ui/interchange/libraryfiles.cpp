/*
 * Previews a library file or folder, adds its prompts to the library or replaces the library with
 * them, and exports the library to a file. Reading and writing run on workers that get copies of
 * the data, while the store is used from the object's own thread. A number in m_reading marks the
 * current preview, and a read that comes back with another number is dropped. While an add or a
 * replace is saving, m_acting holds off cancelling and keeps a newly chosen path in m_waiting;
 * finishAction() then closes the preview and starts the waiting one.
 */
#include "libraryfiles.h"

#include "dialogrequest.h"
#include "libraryactions.h"
#include "qmldialogs.h"

#include "l10n/texts.h"
#include "services/analyticsservice.h"
#include "services/logservice.h"
#include "store/promptstore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace lumarquill
{
// Every awaited task is a named local: temporaries inside a co_await expression are not safe with GCC 12.
namespace
{
AnalyticsService &analytics()
{
    return AnalyticsService::instance();
}

// What the worker makes of a file: the records, and how many of them have an id the library has.
struct Reading {
    LibraryFileRead read;
    // Counts records, not distinct ids, so it can be taken from the number of records to give the
    // new ones.
    int existing = 0;
    bool folder = false;
};

Reading readAndCount(const QString &path, const QDateTime &now, const QList<Prompt> &library)
{
    Reading reading { readLibraryFile(path, now), 0, QFileInfo(path).isDir() };
    // A failed read has nothing to compare, so its counts stay at 0.
    if (!reading.read.ok)
        return reading;
    // Counted as Add merges them: an id the file repeats meets the library's records of that id one by one, and
    // one more than the library holds is added.
    QHash<QString, int> ids;
    ids.reserve(library.size());
    for (const Prompt &prompt : library)
        ++ids[prompt.id()];
    for (const Prompt &prompt : std::as_const(reading.read.prompts)) {
        // With an id twice in the library and three times in the file, the count goes 2, 1, 0: two
        // records are existing and the third is new. A plain "is the id known" test would call all
        // three existing.
        const auto left = ids.find(prompt.id());
        if (left != ids.end() && *left > 0) {
            --*left;
            ++reading.existing;
        }
    }
    return reading;
}
}

LibraryFiles::LibraryFiles(Dependencies dependencies, QObject *parent) : QObject(parent), m_dependencies(std::move(dependencies))
{ }

bool LibraryFiles::chinese() const
{
    return m_dependencies.isChinese && m_dependencies.isChinese();
}

QString LibraryFiles::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString LibraryFiles::errorText() const
{
    // The error itself is stored and worded on each call, so the text follows a change of
    // language.
    return m_error ? libraryFileErrorText(*m_error, chinese()) : QString();
}

QString LibraryFiles::summary() const
{
    // Stays empty while a file is read and after a failed read, when the counts mean nothing.
    if (!m_ready)
        return {};
    const bool zh = chinese();
    return Texts::fileImportSummary(Texts::libraryFormatLabel(m_format, zh), m_folder, promptCount(), m_newCount, m_existingCount, zh);
}

QString LibraryFiles::localPath(const QUrl &file)
{
    if (file.isLocalFile())
        return file.toLocalFile();
    // A bare path: "/home/…"; on Windows Qt's own chooser gives "/C:/…" for a typed name, and "C:/…" reads its
    // drive letter as a scheme.
    if (file.scheme().isEmpty()) {
        const QString path = file.path();
        // "/C:/prompts.json" passes and loses its first slash; "/home/me" does not, as its third
        // character is no colon.
        const bool slashBeforeDrive = path.size() > 3 && path.at(0) == u'/' && path.at(1).isLetter() && path.at(2) == u':';
        return slashBeforeDrive ? path.mid(1) : path;
    }
    // A scheme of one letter is taken for a drive, so the whole URL is the path, not only what
    // follows the colon.
    if (file.scheme().size() == 1)
        return QDir::fromNativeSeparators(file.toString());
    // Any other scheme, such as http, gives an empty path, which preview() ignores.
    return {};
}

void LibraryFiles::preview(const QUrl &file)
{
    const QString path = localPath(file);
    if (!path.isEmpty())
        previewPath(path);
}

void LibraryFiles::previewPath(const QString &path)
{
    // Add or Replace is still saving the preview's file: the next one is shown once that is done.
    if (m_acting) {
        // Holds one path: if B and then C are chosen while A is saving, C is the one shown.
        m_waiting = path;
        return;
    }
    clear();
    m_path = QDir::cleanPath(path);
    m_busy = true;
    // Outdates a read still running: if it was started as 4 and this one is 5, readFlow() drops
    // the result of 4 when it arrives.
    const quint64 reading = ++m_reading;
    Q_EMIT changed();
    // A dialog still open is used again for the next file, so choosing a second one does not stack
    // another on top.
    if (!m_request) {
        m_request = m_dependencies.dialogs->post(u"fileImport"_s, {});
        // However the dialog closes (Escape, a click beside it), a read still running comes to nothing.
        connect(m_request, &DialogRequest::finished, this, [this, request = m_request.data()] {
            // closePreview() empties m_request before it closes the dialog, so a finish it caused
            // itself does not match and cannot cancel a preview begun since.
            if (m_request == request)
                cancel();
        });
    }
    readFlow(m_path, reading);
}

QCoro::Task<> LibraryFiles::readFlow(QString path, quint64 reading)
{
    const QPointer<LibraryFiles> self(this);
    const QDateTime now = m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime();
    // The worker compares against the library as it stands now; changes made during the read do
    // not show in the counts.
    const QList<Prompt> library = m_dependencies.store->prompts();
    QFuture<Reading> work = QtConcurrent::run([path, now, library] { return readAndCount(path, now, library); });
    Reading result = co_await work;
    // Must come before any member is written: the object may be gone, or the preview closed or
    // replaced by another file.
    if (!self || reading != m_reading)
        co_return;
    m_busy = false;
    if (!result.read.ok) {
        m_error = result.read.error;
        // An error that names no file of its own is laid to the path chosen.
        if (m_error->file.isEmpty())
            m_error->file = path;
        // The log is worded in English whatever the language of the window.
        LogService::instance().warning(u"Cannot import %1: %2"_s.arg(path, libraryFileErrorText(*m_error, false)));
        Q_EMIT changed();
        co_return;
    }
    m_format = libraryFormatName(result.read.format);
    m_records = std::move(result.read.prompts);
    m_existingCount = result.existing;
    m_folder = result.folder;
    // 10 records of which 3 are existing leave 7 new.
    m_newCount = int(m_records.size()) - m_existingCount;
    for (const Prompt &prompt : std::as_const(m_records)) {
        // Only the titles are cut off at this limit; all records stay in m_records for Add and
        // Replace.
        if (m_titles.size() == titlesShown)
            break;
        m_titles.append(prompt.title());
    }
    m_ready = true;
    LogService::instance().info(u"Previewing %1 for import: %2 prompts (%3), %4 with an id the library has"_s.arg(path)
                                    .arg(m_records.size())
                                    .arg(m_format)
                                    .arg(m_existingCount));
    analytics().capture(u"library_file_import_previewed"_s, { { u"format"_s, m_format }, { u"prompt_count"_s, int(m_records.size()) } });
    Q_EMIT changed();
}

// Resets what a read brought, but leaves the path, the dialog, the read number and the waiting
// path alone. It sends no signal, so callers emit changed() themselves once their own fields are
// set.
void LibraryFiles::clear()
{
    m_busy = false;
    m_ready = false;
    m_error.reset();
    m_format.clear();
    m_records.clear();
    m_titles.clear();
    m_newCount = 0;
    m_existingCount = 0;
    m_folder = false;
}

void LibraryFiles::closePreview()
{
    // Makes a read still running stale, so it cannot fill the preview after it was closed.
    ++m_reading;
    clear();
    Q_EMIT changed();
    if (const QPointer<DialogRequest> request = std::exchange(m_request, nullptr))
        request->close();
}

void LibraryFiles::finishAction()
{
    // Lowered first, because previewPath() would otherwise put the waiting path straight back into
    // m_waiting.
    m_acting = false;
    closePreview();
    if (!m_waiting.isEmpty())
        previewPath(std::exchange(m_waiting, {}));
}

void LibraryFiles::cancel()
{
    // A save under way is not called off by closing the dialog; finishAction() clears the preview
    // when it ends.
    if (m_acting)
        return;
    closePreview();
}

QCoro::Task<> LibraryFiles::addFlow()
{
    // Needs a finished preview, and keeps a second click from merging the same records twice.
    if (!m_ready || m_acting)
        co_return;
    const QPointer<LibraryFiles> self(this);
    // Copied out because finishAction() clears m_format before the event below is sent.
    const QString format = m_format;
    const QList<Prompt> records = m_records;
    // What Undo puts back: the library as it was before the records joined it.
    const QList<Prompt> before = m_dependencies.store->prompts();
    m_acting = true;
    QCoro::Task<PromptStore::MergeOutcome> merging = m_dependencies.store->mergeIntoLibrary(records);
    const PromptStore::MergeOutcome merged = co_await merging;
    if (!self)
        co_return;
    finishAction();
    // The outcome's total includes the replaced records: 7 changed with 3 replaced means 4 added.
    const int added = merged.changed - merged.replaced;
    LogService::instance().info(u"Added a library file's prompts: %1 new, %2 replaced"_s.arg(added).arg(merged.replaced));
    analytics().capture(u"library_file_imported"_s,
        { { u"format"_s, format }, { u"mode"_s, u"add"_s }, { u"added"_s, added }, { u"replaced"_s, merged.replaced } });
    const bool zh = chinese();
    // Nothing changed, so there is nothing to undo and the notice comes without the action.
    if (merged.changed == 0) {
        m_dependencies.notices->show(Texts::fileAddedNotice(0, 0, zh));
        co_return;
    }
    m_dependencies.notices->showWithAction(
        Texts::fileAddedNotice(added, merged.replaced, zh), Texts::get(TextId::Undo, zh), [self, before] {
            // The notice can outlive this object, so the action holds a QPointer and its own copy
            // of the earlier library.
            if (self)
                self->m_dependencies.store->restoreLibrary(before);
        });
}

QCoro::Task<> LibraryFiles::replaceFlow()
{
    if (!m_ready || m_acting)
        co_return;
    const QPointer<LibraryFiles> self(this);
    const QString format = m_format;
    const QList<Prompt> records = m_records;
    // Taken before the import, after which the total would be that of the new records.
    const int replacedCount = m_dependencies.store->totalCount();
    m_acting = true;
    QCoro::Task<bool> importing = m_dependencies.store->importRecords(records);
    const bool imported = co_await importing;
    if (!self)
        co_return;
    // Runs on failure too: the preview closes either way, and a waiting file gets its turn.
    finishAction();
    if (!imported) {
        m_dependencies.notices->show(Texts::get(TextId::ImportFailed, chinese()));
        co_return;
    }
    analytics().capture(u"library_file_imported"_s,
        { { u"format"_s, format }, { u"mode"_s, u"replace"_s }, { u"added"_s, int(records.size()) }, { u"replaced"_s, replacedCount } });
    m_dependencies.library->showImportedNotice();
}

// Writes the library as it stands at the call. The result carries a plain English line and, on
// failure, the problem itself, which exportFlow() words in the window's language.
QCoro::Task<LibraryFiles::Exported> LibraryFiles::exportFile(QString path)
{
    const QPointer<LibraryFiles> self(this);
    const QList<Prompt> library = m_dependencies.store->prompts();
    QFuture<LibraryFileWrite> work = QtConcurrent::run([path, library] { return writeLibraryFile(path, library); });
    const LibraryFileWrite written = co_await work;
    if (!written.ok)
        co_return Exported { false, u"cannot write %1: %2"_s.arg(path, written.error), written.problem };
    analytics().capture(
        u"library_file_exported"_s, { { u"format"_s, libraryFormatName(written.format) }, { u"prompt_count"_s, int(library.size()) } });
    co_return Exported { true, u"%1 prompts written to %2"_s.arg(library.size()).arg(path), {} };
}

QCoro::Task<> LibraryFiles::exportFlow(QString path)
{
    const QPointer<LibraryFiles> self(this);
    // Taken just before exportFile() takes its own list of prompts, so the notice does not count
    // prompts added while the file is being written.
    const int count = m_dependencies.store->totalCount();
    QCoro::Task<Exported> exporting = exportFile(path);
    const Exported exported = co_await exporting;
    if (!self)
        co_return;
    const bool zh = chinese();
    if (exported.ok)
        m_dependencies.notices->show(Texts::fileExportedNotice(count, QDir::toNativeSeparators(path), zh));
    else
        m_dependencies.notices->show(Texts::exportFailed(libraryFileErrorText(exported.problem, zh), zh));
}
}
