#pragma once

#include "model/prompt.h"

#include <QList>

namespace lumarquill
{
// Joins the library of a prompt file that another program changed (file) with the library in memory that has
// changes of its own (local), record by id, losing neither side's records:
// - a record on one side only is kept;
// - for an id on both sides, the record changed last wins: the later updatedAt, or createdAt where a record has
//   none; when both times are equal the one in memory wins (a favourite mark changes no time), or the file's one
//   when tie says so;
// - the order is the file's, followed by the records that only memory has, in their order.
// An id that occurs several times is matched occurrence by occurrence (the second in the file with the second
// in memory).
// Which side an id's two records of the same moment come from.
enum class MergeTie { Local, File };
[[nodiscard]] QList<Prompt> mergeLibraries(const QList<Prompt> &file, const QList<Prompt> &local, MergeTie tie = MergeTie::Local);

// Records kept elsewhere (a conflict copy, a kept copy) merged into the library by the same rule: the library in
// its order, then the records only they have; where both changed at the same moment the library's record stays.
struct MergedInto {
    QList<Prompt> library;
    int changed = 0; // records added, or replaced by a later version
    int replaced = 0; // of those, the library's records replaced: their version is in neither side's result
};
[[nodiscard]] MergedInto mergeInto(const QList<Prompt> &library, const QList<Prompt> &records);
}
