/*
 * Lists the prompt titles found in a copy on disk, narrowed by a filter. read() empties the model
 * and loads the file on a worker, and the result comes back to the model's own thread, where
 * narrow() rebuilds the rows. m_titles keeps all the titles in file order, and m_shown holds the
 * indices of those that match, so filtering never reads the file again.
 */
#include "keptcopytitles.h"

#include "store/promptfile.h"

#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace lumarquill
{
KeptCopyTitles::KeptCopyTitles(QObject *parent) : QAbstractListModel(parent)
{ }

int KeptCopyTitles::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant KeptCopyTitles::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    // A row is a place in m_shown, not in m_titles: with Alpha, Beta and Gamma filtered by "et",
    // m_shown is {1} and row 0 is Beta.
    if (role == TitleRole || role == Qt::DisplayRole)
        return m_titles[m_shown[index.row()]];
    return {};
}

QHash<int, QByteArray> KeptCopyTitles::roleNames() const
{
    return { { TitleRole, "title" } };
}

void KeptCopyTitles::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    narrow();
}

void KeptCopyTitles::narrow()
{
    const QString wanted = m_filter.trimmed();
    QList<int> shown;
    shown.reserve(m_titles.size());
    for (int i = 0; i < m_titles.size(); ++i) {
        if (wanted.isEmpty() || m_titles[i].contains(wanted, Qt::CaseInsensitive))
            shown.append(i);
    }
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
    Q_EMIT countChanged();
}

void KeptCopyTitles::read(const QString &path, std::function<QString(Failure)> failureText)
{
    // Marks this read as the newest, so that an earlier one still running is ignored when it ends.
    const quint64 generation = ++m_generation;
    beginResetModel();
    m_titles.clear();
    m_shown.clear();
    endResetModel();
    Q_EMIT countChanged();
    // Cleared directly rather than through setFilter(), which would reset the already empty model
    // again.
    if (!m_filter.isEmpty()) {
        m_filter.clear();
        Q_EMIT filterChanged();
    }
    m_failureText.clear();
    m_reading = true;
    Q_EMIT readingChanged();

    const Timestamp readingTime = Timestamp::now();
    // Only the titles come back to the window: a copy's contents may be large.
    QtConcurrent::run([path, readingTime]() -> std::variant<QStringList, Failure> {
        try {
            const promptfile::ReadResult read = promptfile::readCopy(path, readingTime);
            // Asked before the status, so that a file over the limit is reported as too large and
            // not as unreadable.
            if (read.tooLarge)
                return Failure::TooLarge;
            if (read.status != promptfile::ReadResult::Status::Loaded)
                return Failure::Unreadable;
            QStringList titles;
            titles.reserve(read.prompts.size());
            for (const Prompt &prompt : read.prompts)
                titles.append(prompt.title());
            return titles;
        } catch (const std::exception &) {
            // An exception leaving the worker would skip the continuation below, and m_reading
            // would stay true.
            return Failure::Unreadable;
        }
    }).then(this, [this, generation, failureText = std::move(failureText)](std::variant<QStringList, Failure> read) {
        // m_reading is left alone here, because the newer read is still to finish and will clear
        // it.
        if (generation != m_generation)
            return;
        // On failure the list stays empty, as read() cleared it. On success no row refers to
        // m_titles yet, so it can be replaced outside a model reset.
        if (const Failure *failure = std::get_if<Failure>(&read))
            m_failureText = failureText(*failure);
        else
            m_titles = std::move(std::get<QStringList>(read));
        m_reading = false;
        // Applies a filter that was set while the file was being read.
        narrow();
        Q_EMIT readingChanged();
    });
}
}
