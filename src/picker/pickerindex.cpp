#include "picker/pickerindex.h"

#include "picker/snippet.h"
#include "picker/wordmatch.h"
#include "platform/parallelscan.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace lumarquill::picker
{
namespace
{
// What being in one text adds to a word's score: the title counts most, then the tags, then the content.
constexpr int titleBonus = 30;
constexpr int tagsBonus = 20;
constexpr int contentBonus = 0;

// Below this many prompts to look at, one thread is quicker than handing out the work.
constexpr qsizetype parallelFrom = 4096;

struct PreparedPrompt {
    Prompt prompt;
    FieldText title;
    QList<FieldText> tags;
    FieldText content;
    std::vector<quint32> contentTokens; // the distinct words of the content, as numbers in the index's word list
    std::uint32_t titleAndTagLetters = 0; // FieldText::letters of the title and every tag together
};

// Every distinct word (token) of the contents once: a query word is scored against each of them once per
// search, and a prompt's content then scores by looking up its words. Content is long, and the same words
// come back in prompt after prompt.
struct TokenList {
    std::vector<QString> tokens;
    // Views of the texts in tokens (their data stays where it is, also in a copy of the list, which shares it).
    std::unordered_map<std::u16string_view, quint32> numbers;

    quint32 numberOf(QStringView token)
    {
        const auto viewOf = [](QStringView text) { return std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), size_t(text.size())); };
        const auto found = numbers.find(viewOf(token));
        if (found != numbers.end())
            return found->second;
        const auto number = quint32(tokens.size());
        tokens.push_back(token.toString());
        numbers.emplace(viewOf(tokens.back()), number);
        return number;
    }
};

PreparedPrompt prepare(const Prompt &prompt, TokenList &tokens)
{
    PreparedPrompt prepared{prompt, prepareField(prompt.title()), {}, prepareField(prompt.content()), {}};
    prepared.tags.reserve(prompt.tags().size());
    for (const QString &tag : prompt.tags())
        prepared.tags.append(prepareField(tag));
    prepared.titleAndTagLetters = prepared.title.letters;
    for (const FieldText &tag : std::as_const(prepared.tags))
        prepared.titleAndTagLetters |= tag.letters;
    const QStringView content = prepared.content.folded;
    thread_local std::vector<quint32> numbers;
    numbers.clear();
    forEachToken(content, [&](qsizetype start, qsizetype end) { numbers.push_back(tokens.numberOf(content.sliced(start, end - start))); });
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    prepared.contentTokens.assign(numbers.begin(), numbers.end());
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

// A query word with, when it is a token, its score against every word of the token list.
struct SearchWord {
    QueryWord word;
    std::vector<quint8> tokenScores; // empty when the word is no token
};

// The content's score for the word: by its distinct words when the word is a token, and by pinyin.
int contentScore(const PreparedPrompt &prompt, const SearchWord &search, int floor)
{
    if (search.tokenScores.empty())
        return matchWord(prompt.content, search.word, true, floor);
    int best = 0;
    for (const quint32 token : prompt.contentTokens) {
        best = std::max<int>(best, search.tokenScores[token]);
        if (best == wordscore::wholeWord)
            return best;
    }
    // Pinyin is looked for only where the word is not found as typed (a long text has the letters of most
    // short words somewhere in its characters' readings, and looking costs a walk through all of them).
    if (best < wordscore::substring && floor < wordscore::pinyinFull)
        best = std::max(best, matchPinyin(prompt.content, search.word, nullptr, true));
    return best;
}

// The best match of the word in the prompt's texts, or a score of 0.
WordBest bestMatch(const PreparedPrompt &prompt, const SearchWord &search)
{
    WordBest best;
    const auto consider = [&](int score, int bonus, MatchField field) {
        if (score > 0 && score + bonus > best.score)
            best = {score + bonus, field};
    };
    // The title and tags are looked at only when they hold the word's letters (one may be a typo); the
    // prompt keeps that answer at hand, so most prompts are passed over without reading their texts.
    const int missing = std::popcount(search.word.letters() & ~prompt.titleAndTagLetters);
    if (missing == 0 || (missing == 1 && search.word.forgivesTypo())) {
        consider(matchWord(prompt.title, search.word, false, 0), titleBonus, MatchField::Title);
        for (const FieldText &tag : prompt.tags)
            consider(matchWord(tag, search.word, false, best.score - tagsBonus), tagsBonus, MatchField::Tags);
    }
    if (best.score - contentBonus < wordscore::wholeWord)
        consider(contentScore(prompt, search, best.score - contentBonus), contentBonus, MatchField::Content);
    return best;
}
}

struct PickerIndex::Texts {
    std::vector<PreparedPrompt> prompts;
    TokenList tokens;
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
        // Kept words keep their numbers; words no longer used stay in the list until a fresh index.
        texts->tokens = previous->m_texts->tokens;
        before.reserve(qsizetype(previous->m_texts->prompts.size()));
        for (const PreparedPrompt &prepared : previous->m_texts->prompts)
            before.insert(prepared.prompt.id(), &prepared);
    }
    for (const Prompt &prompt : prompts) {
        const PreparedPrompt *old = before.value(prompt.id());
        texts->prompts.push_back(old && old->prompt.isSharedWith(prompt) ? *old : prepare(prompt, texts->tokens));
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

PickerHit hitFor(const PreparedPrompt &prepared, const Found &found, const std::vector<SearchWord> &words)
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
    for (const SearchWord &search : words) {
        const QueryWord &word = search.word;
        const WordBest best = bestMatch(prepared, search);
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
    const std::vector<QueryWord> queryWords = wordsOf(query);
    const auto &prompts = m_texts->prompts;
    const bool narrowed = memory && memory->index == m_texts.get() && narrows(memory->words, queryWords);
    std::vector<SearchWord> words;
    words.reserve(queryWords.size());
    for (const QueryWord &word : queryWords) {
        SearchWord search{word, {}};
        if (word.isToken()) {
            const std::vector<QString> &tokens = m_texts->tokens.tokens;
            search.tokenScores.resize(tokens.size());
            for (size_t t = 0; t < tokens.size(); ++t)
                search.tokenScores[t] = quint8(matchToken(tokens[t], word));
        }
        words.push_back(std::move(search));
    }

    // A prompt's score when every word matches it somewhere.
    const auto scoreOf = [&](qsizetype at) -> std::optional<Found> {
        const PreparedPrompt &prompt = prompts[size_t(at)];
        int score = 0;
        WordBest top;
        for (const SearchWord &word : words) {
            const WordBest best = bestMatch(prompt, word);
            if (best.score == 0)
                return std::nullopt;
            score += best.score;
            if (best.score > top.score)
                top = best;
        }
        return Found{at, score + usageBonus(m_frecency[size_t(at)]), top.field};
    };
    const qsizetype count = narrowed ? qsizetype(memory->matched.size()) : qsizetype(prompts.size());
    std::atomic<bool> stopped = false;
    const auto scan = [&](qsizetype begin, qsizetype end, std::vector<Found> &out) {
        for (qsizetype n = begin; n < end; ++n) {
            if (cancelled && ((n - begin) & 255) == 0 && (stopped.load(std::memory_order_relaxed) || cancelled())) {
                stopped = true;
                return;
            }
            if (const std::optional<Found> scored = scoreOf(narrowed ? memory->matched[size_t(n)] : n))
                out.push_back(*scored);
        }
    };
    const std::vector<std::vector<Found>> pieces = parallel::scanInPieces<Found>(count, parallelFrom, scan);
    if (stopped)
        return {};
    std::vector<Found> found;
    std::vector<qsizetype> matched;
    size_t total = 0;
    for (const std::vector<Found> &piece : pieces)
        total += piece.size();
    found.reserve(total);
    matched.reserve(total);
    for (const std::vector<Found> &piece : pieces) {
        found.insert(found.end(), piece.begin(), piece.end());
        for (const Found &one : piece)
            matched.push_back(one.at);
    }
    if (memory) {
        memory->index = m_texts.get();
        memory->words.clear();
        for (const QueryWord &word : queryWords)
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
