#include "store/promptmerge.h"

#include <QHash>

#include <vector>

namespace lumarquill
{
namespace
{
const Timestamp &lastChange(const Prompt &prompt)
{
    return prompt.updatedAt() ? *prompt.updatedAt() : prompt.createdAt();
}

// Whether a is later than b. Times read with a zone are compared as moments with local ones.
bool later(const Timestamp &a, const Timestamp &b)
{
    if (a.isUtc() == b.isUtc())
        return a.wallMicroseconds() > b.wallMicroseconds();
    const QDateTime first = a.toDateTime();
    const QDateTime second = b.toDateTime();
    if (first != second)
        return first > second;
    return a.microsecond() % 1000 > b.microsecond() % 1000;
}
}

QList<Prompt> mergeLibraries(const QList<Prompt> &file, const QList<Prompt> &local, MergeTie tie)
{
    // For each id, the positions in memory of its occurrences, taken one by one as the file's occurrences come.
    QHash<QString, std::vector<qsizetype>> inMemory;
    inMemory.reserve(local.size());
    for (qsizetype i = 0; i < local.size(); ++i)
        inMemory[local[i].id()].push_back(i);
    QHash<QString, size_t> matched;
    std::vector<bool> used(size_t(local.size()), false);

    QList<Prompt> merged;
    merged.reserve(std::max(file.size(), local.size()));
    for (const Prompt &theirs : file) {
        const auto positions = inMemory.constFind(theirs.id());
        size_t &next = matched[theirs.id()];
        if (positions == inMemory.cend() || next >= positions->size()) {
            merged.append(theirs);
            continue;
        }
        const qsizetype index = (*positions)[next++];
        used[size_t(index)] = true;
        const Prompt &ours = local[index];
        const bool theirsWins = tie == MergeTie::File ? !later(lastChange(ours), lastChange(theirs)) : later(lastChange(theirs), lastChange(ours));
        merged.append(theirsWins ? theirs : ours);
    }
    for (qsizetype i = 0; i < local.size(); ++i) {
        if (!used[size_t(i)])
            merged.append(local[i]);
    }
    return merged;
}

MergedInto mergeInto(const QList<Prompt> &library, const QList<Prompt> &records)
{
    MergedInto result{mergeLibraries(library, records, MergeTie::File), 0};
    // The library's order is kept: a record differs where the other version won, and the new ones follow.
    for (qsizetype i = 0; i < library.size(); ++i)
        result.replaced += result.library[i] == library[i] ? 0 : 1;
    result.changed = int(result.library.size() - library.size()) + result.replaced;
    return result;
}
}
