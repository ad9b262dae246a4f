#pragma once

#include "model/substringfinder.h"
#include "picker/pickerresults.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumarquill::picker
{
// One text of a prompt (its title, a tag or its content) prepared for matching.
struct FieldText {
    QString folded;  // lower-cased one code unit at a time: a position in it is the same in the displayed text
    QByteArray keys; // per code unit, the pinyin key of a Chinese character (pinyin::keyOf), else 0; empty without any
};
[[nodiscard]] FieldText prepareField(const QString &text);

// One word of the query, lower-cased, with what its matching needs.
class QueryWord
{
public:
    explicit QueryWord(QString folded);
    QueryWord(const QueryWord &other);
    QueryWord &operator=(const QueryWord &) = delete;

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const SubstringFinder &finder() const { return m_finder; }
    // Only ASCII letters: may be pinyin.
    [[nodiscard]] bool mayBePinyin() const { return m_mayBePinyin; }
    // Long enough, and of letters, for one typo to be forgiven.
    [[nodiscard]] bool forgivesTypo() const { return m_forgivesTypo; }
    [[nodiscard]] const SubstringFinder &firstHalf() const { return m_firstHalf; }
    [[nodiscard]] const SubstringFinder &secondHalf() const { return m_secondHalf; }

    static constexpr int typoMinimum = 4;

private:
    QString m_text;
    SubstringFinder m_finder;
    SubstringFinder m_firstHalf;
    SubstringFinder m_secondHalf;
    bool m_mayBePinyin = false;
    bool m_forgivesTypo = false;
};

// How well a word matched one text, on a scale where the best is exactScore.
namespace wordscore
{
inline constexpr int wholeWord = 100;   // the word itself
inline constexpr int wordPrefix = 92;   // the start of a word
inline constexpr int substring = 70;    // inside a word
inline constexpr int pinyinFull = 88;   // every syllable typed in full
inline constexpr int pinyinInitials = 78; // initials only; a mix lies between
inline constexpr int fuzzyBest = 60;    // letters in order, all at word starts or in one run
inline constexpr int fuzzyWorst = 20;
inline constexpr int typo = 45;         // one letter missing, extra, wrong or two swapped
}

// The score of the word's best match in the text, or 0. Methods that cannot score above floor are skipped.
// long: a long text (the content), where fuzzy matches must lie close together. marks: when given, receives
// the matched characters' ranges.
[[nodiscard]] int matchWord(const FieldText &field, const QueryWord &word, bool longText, int floor, QList<MarkRange> *marks = nullptr);

// Sorts ranges and joins overlapping or touching ones.
[[nodiscard]] QList<MarkRange> joinedMarks(QList<MarkRange> marks);
}
