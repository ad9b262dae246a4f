#include "picker/pickerindex.h"

#include "picker/snippet.h"
#include "picker/wordmatch.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace lumarquill::picker
{
namespace
{
// What being in one text adds to a word's score: the title counts most, then the tags, then the content.
constexpr int titleBonus = 30;
constexpr int tagsBonus = 20;
constexpr int contentBonus = 0;

struct PreparedPrompt {
    Prompt prompt;
    FieldText title;
    QList<FieldText> tags;
    FieldText content;
};

PreparedPrompt prepare(const Prompt &prompt)
{
    PreparedPrompt prepared{prompt, prepareField(prompt.title()), {}, prepareField(prompt.content())};
    prepared.tags.reserve(prompt.tags().size());
    for (const QString &tag : prompt.tags())
        prepared.tags.append(prepareField(tag));
    return prepared;
}

// The query's words (split at any white space), lower-cased one code unit at a time like the texts.
std::vector<QueryWord> wordsOf(QStringView query)
{
    std::vector<QueryWord> words;
    const QString folded = prepareField(query.toString()).folded;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded.at(i).isSpace();
        if (space && start >= 0) {
            words.emplace_back(folded.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

// Whether every match of the new words is a match of the old ones: the same words, the last one grown, maybe
// more words after it. A word that grows long enough to forgive a typo can match more than before.
bool narrows(const QStringList &old, const std::vector<QueryWord> &words)
{
    if (old.isEmpty() || qsizetype(words.size()) < old.size())
        return false;
    for (qsizetype i = 0; i < old.size(); ++i) {
        const QString &now = words[size_t(i)].text();
        if (i + 1 < old.size() ? now != old[i] : !now.startsWith(old[i]))
            return false;
        if (now.size() >= QueryWord::typoMinimum && old[i].size() < QueryWord::typoMinimum)
            return false;
    }
    return true;
}

// Where a word matched a prompt best.
struct WordBest {
    int score = 0;
    MatchField field = MatchField::None;
};

// The best match of the word in the prompt's texts, or a score of 0.
WordBest bestMatch(const PreparedPrompt &prompt, const QueryWord &word)
{
    WordBest best;
    const auto consider = [&](int score, int bonus, MatchField field) {
        if (score > 0 && score + bonus > best.score)
            best = {score + bonus, field};
    };
    consider(matchWord(prompt.title, word, false, 0), titleBonus, MatchField::Title);
    for (const FieldText &tag : prompt.tags)
        consider(matchWord(tag, word, false, best.score - tagsBonus), tagsBonus, MatchField::Tags);
    consider(matchWord(prompt.content, word, true, best.score - contentBonus), contentBonus, MatchField::Content);
    return best;
}
}

struct PickerIndex::Texts {
    std::vector<PreparedPrompt> prompts;
};

PickerIndex::PickerIndex()
    : m_texts(std::make_shared<Texts>())
{
}

PickerIndex::PickerIndex(const QList<Prompt> &prompts, const UsageMap &usage, const QDateTime &now, const PickerIndex *previous)
{
    auto texts = std::make_shared<Texts>();
    texts->prompts.reserve(size_t(prompts.size()));
    // Prompts that did not change since the previous index keep their prepared texts.
    QHash<QString, const PreparedPrompt *> before;
    if (previous) {
        before.reserve(qsizetype(previous->m_texts->prompts.size()));
        for (const PreparedPrompt &prepared : previous->m_texts->prompts)
            before.insert(prepared.prompt.id(), &prepared);
    }
    for (const Prompt &prompt : prompts) {
        const PreparedPrompt *old = before.value(prompt.id());
        texts->prompts.push_back(old && old->prompt.isSharedWith(prompt) ? *old : prepare(prompt));
    }
    m_texts = std::move(texts);
    m_frecency = withUsage(usage, now).m_frecency;
}

PickerIndex PickerIndex::withUsage(const UsageMap &usage, const QDateTime &now) const
{
    PickerIndex index;
    index.m_texts = m_texts;
    index.m_frecency.resize(m_texts->prompts.size());
    for (size_t i = 0; i < m_texts->prompts.size(); ++i) {
        const auto it = usage.constFind(m_texts->prompts[i].prompt.id());
        index.m_frecency[i] = it == usage.cend() ? 0.0 : frecency(*it, now);
    }
    return index;
}

qsizetype PickerIndex::size() const
{
    return qsizetype(m_texts->prompts.size());
}

int PickerIndex::usageBonus(double frecency)
{
    if (frecency <= 0)
        return 0;
    return std::min(usageBonusCap, int(std::lround(8 * std::log2(1 + frecency))));
}

PickerResults PickerIndex::search(QStringView query, int limit) const
{
    return search(query, limit, {}, nullptr);
}

namespace
{
struct Found {
    qsizetype at;
    int score;
    MatchField field;
};

PickerHit hitFor(const PreparedPrompt &prepared, const Found &found, const std::vector<QueryWord> &words)
{
    const Prompt &prompt = prepared.prompt;
    PickerHit hit;
    hit.promptId = prompt.id();
    hit.score = found.score;
    hit.field = found.field;
    hit.title = prompt.title();
    hit.tags = prompt.tags();
    hit.tagMarks.resize(hit.tags.size());
    // Every word is marked wherever it matches; the snippet shows the content around the first word that
    // matched the content best, or the content's start.
    QList<MarkRange> contentMarks;
    qsizetype anchor = -1;
    for (const QueryWord &word : words) {
        const WordBest best = bestMatch(prepared, word);
        static_cast<void>(matchWord(prepared.title, word, false, 0, &hit.titleMarks));
        for (qsizetype t = 0; t < prepared.tags.size(); ++t)
            static_cast<void>(matchWord(prepared.tags[t], word, false, 0, &hit.tagMarks[t]));
        const qsizetype before = contentMarks.size();
        if (matchWord(prepared.content, word, true, 0, &contentMarks) > 0 && best.field == MatchField::Content && anchor < 0
            && contentMarks.size() > before)
            anchor = contentMarks[before].start;
    }
    hit.titleMarks = joinedMarks(hit.titleMarks);
    for (QList<MarkRange> &marks : hit.tagMarks)
        marks = joinedMarks(marks);
    const Snippet snippet = snippetOf(prompt.content(), anchor, joinedMarks(contentMarks));
    hit.snippet = snippet.text;
    hit.snippetMarks = snippet.marks;
    return hit;
}
}

PickerResults PickerIndex::search(QStringView query, int limit, const std::function<bool()> &cancelled, SearchMemory *memory) const
{
    PickerResults results;
    const std::vector<QueryWord> words = wordsOf(query);
    const auto &prompts = m_texts->prompts;
    const bool narrowed = memory && memory->index == m_texts.get() && narrows(memory->words, words);

    std::vector<Found> found;
    std::vector<qsizetype> matched;
    const auto consider = [&](qsizetype at) {
        const PreparedPrompt &prompt = prompts[size_t(at)];
        int score = 0;
        WordBest top;
        for (const QueryWord &word : words) {
            const WordBest best = bestMatch(prompt, word);
            if (best.score == 0)
                return;
            score += best.score;
            if (best.score > top.score)
                top = best;
        }
        matched.push_back(at);
        found.push_back({at, score + usageBonus(m_frecency[size_t(at)]), top.field});
    };
    const qsizetype count = narrowed ? qsizetype(memory->matched.size()) : qsizetype(prompts.size());
    for (qsizetype n = 0; n < count; ++n) {
        if (cancelled && (n & 255) == 0 && cancelled())
            return {};
        consider(narrowed ? memory->matched[size_t(n)] : n);
    }
    if (memory) {
        memory->index = m_texts.get();
        memory->words.clear();
        for (const QueryWord &word : words)
            memory->words.append(word.text());
        memory->matched = std::move(matched);
    }

    results.totalMatched = int(found.size());
    const auto better = [this](const Found &a, const Found &b) {
        if (a.score != b.score)
            return a.score > b.score;
        const double usedA = m_frecency[size_t(a.at)];
        const double usedB = m_frecency[size_t(b.at)];
        if (usedA != usedB)
            return usedA > usedB;
        return a.at < b.at;
    };
    const auto shown = qsizetype(std::min(found.size(), size_t(std::max(limit, 0))));
    std::partial_sort(found.begin(), found.begin() + shown, found.end(), better);
    results.hits.reserve(shown);
    for (qsizetype n = 0; n < shown; ++n)
        results.hits.append(hitFor(prompts[size_t(found[size_t(n)].at)], found[size_t(n)], words));
    return results;
}
}
