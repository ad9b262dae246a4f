#include "store/sortedtags.h"

#include <QSet>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace lumarquill
{
namespace
{
// Where a text's characters are, and how many: two texts with the same address and length are the same text.
struct TextAddress {
    const QChar *data;
    qsizetype size;
    bool operator==(const TextAddress &other) const = default;
};

struct TextAddressHash {
    size_t operator()(const TextAddress &address) const
    {
        return std::hash<const void *>()(address.data) ^ (std::hash<qsizetype>()(address.size) << 1);
    }
};
}

QStringList sortedTags(const QList<Prompt> &prompts)
{
    // Tags read from one file share their text, so most repeats are caught by the text's address alone; only
    // the first sight of an address compares the text itself.
    std::unordered_set<TextAddress, TextAddressHash> seenAddresses;
    QSet<QString> seen;
    QStringList tags;
    for (const Prompt &prompt : prompts) {
        for (const QString &tag : prompt.tags()) {
            if (!seenAddresses.insert({tag.constData(), tag.size()}).second)
                continue;
            const qsizetype before = seen.size();
            seen.insert(tag);
            if (seen.size() != before)
                tags.append(tag);
        }
    }
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(size_t(tags.size()));
    for (qsizetype i = 0; i < tags.size(); ++i)
        keyed.emplace_back(tags[i].toLower(), i);
    // QString's < compares UTF-16 code units; the stable sort keeps case variants in order of appearance.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(tags.size());
    for (const auto &[lowered, index] : keyed)
        sorted.append(tags[index]);
    return sorted;
}

QStringList withTagsOf(QStringList tags, const Prompt &appended)
{
    for (const QString &tag : appended.tags()) {
        if (tags.contains(tag))
            continue;
        const QString key = tag.toLower();
        const auto place = std::upper_bound(tags.begin(), tags.end(), key, [](const QString &k, const QString &t) { return k < t.toLower(); });
        tags.insert(place, tag);
    }
    return tags;
}
}
