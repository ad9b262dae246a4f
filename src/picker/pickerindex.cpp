#include "picker/pickerindex.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumarquill::picker
{
namespace
{
// Lower-cased one code unit at a time, so every position in it is the same position in the displayed text.
QString fold(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = c < 0x80 ? char16_t(c + ((c >= u'A' && c <= u'Z') ? 0x20 : 0)) : QChar::toLower(c);
    }
    return folded;
}

constexpr int snippetWidth = 90;
}

struct PickerIndex::Texts {
    struct Entry {
        Prompt prompt;
        QString title;
        QString content;
        QStringList tags;
    };
    std::vector<Entry> entries;
};

PickerIndex::PickerIndex()
    : m_texts(std::make_shared<Texts>())
{
}

PickerIndex::PickerIndex(const QList<Prompt> &prompts, const UsageMap &usage, const QDateTime &now)
{
    auto texts = std::make_shared<Texts>();
    texts->entries.reserve(size_t(prompts.size()));
    for (const Prompt &prompt : prompts) {
        QStringList tags;
        for (const QString &tag : prompt.tags())
            tags.append(fold(tag));
        texts->entries.push_back({prompt, fold(prompt.title()), fold(prompt.content()), tags});
    }
    m_texts = std::move(texts);
    *this = withUsage(usage, now);
}

PickerIndex PickerIndex::withUsage(const UsageMap &usage, const QDateTime &now) const
{
    PickerIndex index;
    index.m_texts = m_texts;
    index.m_frecency.resize(m_texts->entries.size());
    for (size_t i = 0; i < m_texts->entries.size(); ++i) {
        const auto it = usage.constFind(m_texts->entries[i].prompt.id());
        index.m_frecency[i] = it == usage.cend() ? 0.0 : frecency(*it, now);
    }
    return index;
}

qsizetype PickerIndex::size() const
{
    return qsizetype(m_texts->entries.size());
}

PickerResults PickerIndex::search(QStringView query, int limit) const
{
    return search(query, limit, {});
}

namespace
{
// One line of content around a match at [start, start + length), at most snippetWidth characters, with the
// marks moved into it.
QString snippetOf(const QString &content, qsizetype start, qsizetype length, QList<MarkRange> *marks)
{
    qsizetype lineStart = start < 0 ? 0 : content.lastIndexOf(u'\n', start) + 1;
    if (start < 0) {
        // The content's start: its first line with text.
        while (lineStart < content.size() && content.at(lineStart).isSpace())
            ++lineStart;
    }
    qsizetype lineEnd = content.indexOf(u'\n', lineStart);
    if (lineEnd < 0)
        lineEnd = content.size();
    qsizetype from = lineStart;
    if (start >= 0 && start + length - lineStart > snippetWidth)
        from = std::max(lineStart, start - snippetWidth / 3);
    const qsizetype to = std::min(lineEnd, from + snippetWidth);
    QString snippet = content.mid(from, to - from).trimmed();
    const qsizetype lead = content.mid(from, to - from).indexOf(snippet.isEmpty() ? QString() : snippet.left(1));
    if (start >= 0 && marks) {
        const qsizetype markStart = start - from - std::max<qsizetype>(lead, 0);
        const qsizetype markEnd = std::min<qsizetype>(markStart + length, snippet.size());
        if (markStart >= 0 && markEnd > markStart)
            marks->append({int(markStart), int(markEnd - markStart)});
    }
    return snippet;
}
}

PickerResults PickerIndex::search(QStringView query, int limit, const std::function<bool()> &cancelled) const
{
    PickerResults results;
    const QStringList words = fold(query).split(u' ', Qt::SkipEmptyParts);
    struct Found {
        qsizetype index;
        int score;
    };
    std::vector<Found> found;
    const auto &entries = m_texts->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (cancelled && (i % 1024) == 0 && cancelled())
            return results;
        const Texts::Entry &entry = entries[i];
        int score = 0;
        bool all = true;
        for (const QString &word : words) {
            int best = 0;
            if (entry.title.contains(word))
                best = 300;
            else if (std::any_of(entry.tags.begin(), entry.tags.end(), [&](const QString &tag) { return tag.contains(word); }))
                best = 200;
            else if (entry.content.contains(word))
                best = 100;
            if (best == 0) {
                all = false;
                break;
            }
            score += best;
        }
        if (all)
            found.push_back({qsizetype(i), score + int(std::lround(20 * std::log2(1 + m_frecency[i])))});
    }
    results.totalMatched = int(found.size());
    const auto better = [this](const Found &a, const Found &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (m_frecency[size_t(a.index)] != m_frecency[size_t(b.index)])
            return m_frecency[size_t(a.index)] > m_frecency[size_t(b.index)];
        return a.index < b.index;
    };
    const size_t shown = std::min(found.size(), size_t(std::max(limit, 0)));
    std::partial_sort(found.begin(), found.begin() + qsizetype(shown), found.end(), better);
    for (size_t n = 0; n < shown; ++n) {
        const Texts::Entry &entry = entries[size_t(found[n].index)];
        PickerHit hit;
        hit.promptId = entry.prompt.id();
        hit.score = found[n].score;
        hit.title = entry.prompt.title();
        hit.tags = entry.prompt.tags();
        hit.tagMarks.resize(hit.tags.size());
        qsizetype contentAt = -1;
        qsizetype contentLength = 0;
        for (const QString &word : words) {
            if (const qsizetype at = entry.title.indexOf(word); at >= 0) {
                hit.titleMarks.append({int(at), int(word.size())});
                if (hit.field == MatchField::None)
                    hit.field = MatchField::Title;
            }
            for (qsizetype t = 0; t < entry.tags.size(); ++t) {
                if (const qsizetype at = entry.tags[t].indexOf(word); at >= 0) {
                    hit.tagMarks[t].append({int(at), int(word.size())});
                    if (hit.field == MatchField::None)
                        hit.field = MatchField::Tags;
                }
            }
            if (const qsizetype at = entry.content.indexOf(word); at >= 0 && contentAt < 0) {
                contentAt = at;
                contentLength = word.size();
                if (hit.field == MatchField::None)
                    hit.field = MatchField::Content;
            }
        }
        hit.snippet = snippetOf(entry.prompt.content(), contentAt, contentLength, &hit.snippetMarks);
        results.hits.append(std::move(hit));
    }
    return results;
}
}
