#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <functional>

namespace lumarquill
{
// The titles of one kept copy, for a look inside it before restoring or merging it: read on a worker (a copy may
// hold a whole library), shown in the copy's order and narrowed by a search that ignores case.
class KeptCopyTitles : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool reading READ isReading NOTIFY readingChanged)
    // What went wrong reading the copy, in words; empty once it is read.
    Q_PROPERTY(QString failure READ failure NOTIFY readingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1 };
    enum class Failure { None, Unreadable, TooLarge };

    explicit KeptCopyTitles(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    [[nodiscard]] bool isReading() const { return m_reading; }
    [[nodiscard]] QString failure() const { return m_failureText; }
    [[nodiscard]] int count() const { return int(m_shown.size()); }

    // Reads the copy at that path afresh, dropping what an earlier read brought; the search starts empty.
    // failureText gives the words for a copy that cannot be read, or is too large to read.
    void read(const QString &path, std::function<QString(Failure)> failureText);

Q_SIGNALS:
    void filterChanged();
    void readingChanged();
    void countChanged();

private:
    void narrow();

    QStringList m_titles;
    QList<int> m_shown; // rows of m_titles that the filter lets through
    QString m_filter;
    QString m_failureText;
    bool m_reading = false;
    quint64 m_generation = 0; // a read that an earlier one overtook is dropped
};
}
