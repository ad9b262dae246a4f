#pragma once

#include "model/prompt.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace lumarquill::picker
{
// A run of marked characters in a displayed text: start and length in UTF-16 code units.
struct MarkRange {
    int start = 0;
    int length = 0;

    friend bool operator==(const MarkRange &, const MarkRange &) = default;
};

// Where the best match of a prompt was found.
enum class MatchField {
    None, // the empty query: nothing was matched
    Title,
    Tags,
    Content,
};

// One prompt in the picker's list, with the texts it shows and the characters to mark in them.
struct PickerHit {
    QString promptId;
    // The record listed: a library may hold two records with one id, and choosing one must use that one.
    Prompt prompt;
    int score = 0;
    MatchField field = MatchField::None;
    QString title;
    QStringList tags;
    // One line of the content: around the match when the content matched, else the content's start.
    QString snippet;
    QList<MarkRange> titleMarks;
    QList<MarkRange> snippetMarks;
    QList<QList<MarkRange>> tagMarks; // one list per tag, in the order of tags
};

struct PickerResults {
    int totalMatched = 0;  // every prompt that matched, not only the hits listed
    QList<PickerHit> hits; // the best ones, best first
};
}

Q_DECLARE_METATYPE(lumarquill::picker::PickerResults)
