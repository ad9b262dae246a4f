#include "pickerresultsmodel.h"

#include <algorithm>

namespace lumarquill
{
namespace
{
// Escaped for StyledText, which would also fold runs of spaces and tabs into one space and end the text at a NUL
// (a NUL shows as the replacement mark instead, and what follows it with it): the row shows what the record holds.
QString styled(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QChar(0), QChar::ReplacementCharacter);
    out.replace(u' ', QStringLiteral("&nbsp;"));
    out.replace(u'\t', QStringLiteral("&#9;"));
    return out;
}
}

void PickerResultsModel::setHits(QList<picker::PickerHit> hits)
{
    // The move has to stand between begin and end: views drop their indexes at the reset and read
    // the new row count after it.
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
}

void PickerResultsModel::setMarkColor(const QString &color)
{
    if (color == m_markColor)
        return;
    m_markColor = color;
    Q_EMIT markColorChanged();
    if (!m_hits.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_hits.size()) - 1));
}

QString PickerResultsModel::marked(const QString &text, const QList<picker::MarkRange> &marks, const QString &color)
{
    QList<picker::MarkRange> sorted = marks;
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    QString out;
    qsizetype at = 0;
    for (const picker::MarkRange &mark : std::as_const(sorted)) {
        // Ranges outside the text, or overlapping one already marked, are clipped rather than trusted.
        const qsizetype start = std::clamp<qsizetype>(mark.start, at, text.size());
        const qsizetype end = std::clamp<qsizetype>(qsizetype(mark.start) + mark.length, start, text.size());
        if (end <= start)
            continue;
        out += styled(text.mid(at, start - at));
        out += QStringLiteral("<b><font color=\"") + color + QStringLiteral("\">") + styled(text.mid(start, end - start))
            + QStringLiteral("</font></b>");
        at = end;
    }
    out += styled(text.mid(at));
    return out;
}

int PickerResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant PickerResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const picker::PickerHit &hit = m_hits.at(index.row());
    switch (role) {
    case PromptIdRole:
        return hit.promptId;
    case TitleRole:
        return hit.title;
    case MarkedTitleRole:
        return marked(hit.title, hit.titleMarks, m_markColor);
    case MarkedTagsRole: {
        QStringList tags;
        // value(i) gives an empty list past the end, so a tag without marks comes out plain.
        for (qsizetype i = 0; i < hit.tags.size(); ++i)
            tags << marked(hit.tags.at(i), hit.tagMarks.value(i), m_markColor);
        return tags.join(QStringLiteral(" · "));
    }
    case MarkedSnippetRole:
        return marked(hit.snippet, hit.snippetMarks, m_markColor);
    default:
        return {};
    }
}

QHash<int, QByteArray> PickerResultsModel::roleNames() const
{
    return {{PromptIdRole, "promptId"},
            {TitleRole, "title"},
            {MarkedTitleRole, "markedTitle"},
            {MarkedTagsRole, "markedTags"},
            {MarkedSnippetRole, "markedSnippet"}};
}
}
