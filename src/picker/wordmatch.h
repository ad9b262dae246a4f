#pragma once

#include "model/substringfinder.h"
#include "picker/pickerresults.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <bitset>
#include <cstdint>
#include <memory>

namespace lumarquill::picker
{
// Which first letters follow each other in a text's Chinese characters (any reading of each), and which
// syllables its characters can be read as: a pinyin word that fits neither cannot match there.
struct PinyinSets {
    std::bitset<26 * 26> pairs;
    std::bitset<512> syllables; // pinyin::maxSyllables
};

// One text of a prompt (its title, a tag or its content) prepared for matching.
struct FieldText {
    QString folded;  // lower-cased one code unit at a time: a position in it is the same in the displayed text
    // Per code unit, the pinyin key of a Chinese character (pinyin::keyOf), pinyin::trailKey on the second unit of
    // one outside the basic plane, else 0; empty without any.
    QByteArray keys;
    std::shared_ptr<const PinyinSets> pinyin; // with keys
    // The ASCII letters in the text and in the readings of its Chinese characters, one bit each (a = bit 0).
    std::uint32_t letters = 0;
};
[[nodiscard]] FieldText prepareField(const QString &text);

// A prepared text where it is kept: in its FieldText, or packed with others of its kind.
struct FieldView {
    QStringView folded;
    QByteArrayView keys;
    const PinyinSets *pinyin = nullptr; // with keys
    std::uint32_t letters = 0;

    FieldView() = default;
    FieldView(QStringView folded, QByteArrayView keys, const PinyinSets *pinyin, std::uint32_t letters)
        : folded(folded), keys(keys), pinyin(pinyin), letters(letters)
    {
    }
    FieldView(const FieldText &field) // NOLINT(google-explicit-constructor): a FieldText is seen as it is
        : folded(field.folded), keys(field.keys), pinyin(field.pinyin.get()), letters(field.letters)
    {
    }
};

// Words for the token list: letters and digits other than Chinese characters.
[[nodiscard]] bool isTokenCharacter(char16_t c);
// Calls found(start, end) for each run of token characters in the text.
template<typename Found>
void forEachToken(QStringView text, Found found)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inToken = i < text.size() && isTokenCharacter(text[i].unicode());
        if (inToken && start < 0) {
            start = i;
        } else if (!inToken && start >= 0) {
            found(start, i);
            start = -1;
        }
    }
}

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
    // Only token characters: a long text's words can be scored one distinct word at a time.
    [[nodiscard]] bool isToken() const { return m_isToken; }
    [[nodiscard]] std::uint32_t letters() const { return m_letters; }
    // What a text's PinyinSets must share with these for the word to match it by pinyin.
    [[nodiscard]] const PinyinSets &pinyinNeeds() const { return m_pinyinNeeds; }
    // The first letters a second character may have when the word is spelled by two characters or more.
    [[nodiscard]] std::uint32_t pinyinSecondLetters() const { return m_pinyinSecondLetters; }

    static constexpr int typoMinimum = 4;

private:
    QString m_text;
    SubstringFinder m_finder;
    SubstringFinder m_firstHalf;
    SubstringFinder m_secondHalf;
    bool m_mayBePinyin = false;
    bool m_forgivesTypo = false;
    bool m_isToken = false;
    std::uint32_t m_letters = 0;
    PinyinSets m_pinyinNeeds;
    std::uint32_t m_pinyinSecondLetters = 0;
};

// How well a word matched one text; the best is the whole word as typed.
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
[[nodiscard]] int matchWord(const FieldView &field, const QueryWord &word, bool longText, int floor, QList<MarkRange> *marks = nullptr);

// The score of the word in one word of a text (a token), or 0: as a whole word, its start, inside it, its
// letters in order, or with one typo at its start.
[[nodiscard]] int matchToken(QStringView token, const QueryWord &word);

// The best score of the word by pinyin in the text, or 0; with firstFound, the score of the first place found
// (quicker, for long texts).
[[nodiscard]] int matchPinyin(const FieldView &field, const QueryWord &word, QList<MarkRange> *marks = nullptr, bool firstFound = false);

// How to look for a word by pinyin, and what was seen.
struct PinyinLook {
    bool firstFound = false;             // stop at the first place found
    qsizetype from = 0;                  // the first place to look at
    QList<MarkRange> *marks = nullptr;   // receives the match's range
    // Whether every place the search looks at (the first ones that start with the word's first letter, the same
    // for any word that starts with it) was looked at in full. When the word was not found, nor is any word that
    // starts with it; when it was, a word that starts with it is first found at foundAt or after.
    bool lookedEverywhere = true;
    qsizetype foundAt = -1;
};
[[nodiscard]] int matchPinyin(const FieldView &field, const QueryWord &word, PinyinLook &look);

// Sorts ranges and joins overlapping or touching ones.
[[nodiscard]] QList<MarkRange> joinedMarks(QList<MarkRange> marks);
}
