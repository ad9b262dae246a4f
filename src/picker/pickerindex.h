#pragma once

#include "model/prompt.h"
#include "picker/pickerresults.h"
#include "picker/usagestore.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumarquill::picker
{
// What one search leaves for the next: the query's words and the prompts that matched, so that a query that
// only grows (typing on) looks among those alone.
struct SearchMemory {
    const void *index = nullptr; // the prepared texts searched
    QStringList words;
    std::vector<qsizetype> matched; // ascending
    // Per prompt of the index, the words (the first eight, one bit each) whose pinyin its content was found not
    // to hold, and from where in its content the last word's pinyin may be found.
    std::vector<std::uint8_t> pinyinAbsent;
    std::vector<quint32> pinyinFrom;
};

// What the picker searches: every prompt of one snapshot of the library, in the library's order, with its texts
// prepared for matching, and how much each was used. Immutable once built, so one index may be searched from a
// worker thread while the next one is built; copies share the prepared texts.
//
// A query is split into words at white space; a prompt matches when every word matches its title, one of its
// tags or its content: as typed (any case), at the start of a word, by pinyin (full syllables, initials or a
// mix; every reading of a character counts), by its letters in order (close together in the content), or with
// one letter missing, extra, wrong or swapped in words of four letters or more. Better kinds of match score
// higher, the title more than the tags and the tags more than the content; use adds to the score and decides
// between equal ones; after that the library's order.
class PickerIndex
{
public:
    static constexpr int defaultLimit = 50;

    PickerIndex();
    // previous: an index of an earlier library, whose prepared texts of unchanged prompts are taken over.
    explicit PickerIndex(const QList<Prompt> &prompts, const UsageMap &usage = {}, const QDateTime &now = QDateTime::currentDateTimeUtc(),
                         const PickerIndex *previous = nullptr);

    // The same prompts with other use; the prepared texts are shared, not built again.
    [[nodiscard]] PickerIndex withUsage(const UsageMap &usage, const QDateTime &now) const;

    [[nodiscard]] qsizetype size() const;

    // The best limit prompts for the query, best first, and how many matched in all. The empty query lists
    // the used prompts by their use, then the others in the library's order.
    [[nodiscard]] PickerResults search(QStringView query, int limit = defaultLimit) const;
    // The same, asking cancelled now and then: once it says true the search stops early and its results are
    // incomplete (the caller drops them). memory, when given, narrows this search by the last one and is
    // updated for the next.
    [[nodiscard]] PickerResults search(QStringView query, int limit, const std::function<bool()> &cancelled,
                                       SearchMemory *memory = nullptr) const;

    // The score that a prompt's use adds: nothing for an unused one, at most usageBonusCap.
    static constexpr int usageBonusCap = 25;
    [[nodiscard]] static int usageBonus(double frecency);

    // The prepared texts, shared by copies (defined with the search).
    struct Texts;

private:

    std::shared_ptr<const Texts> m_texts;
    std::vector<double> m_frecency; // per prompt, in the library's order
};
}
