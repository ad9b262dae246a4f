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
#include <span>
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
// How many prompts ahead of the one being scored a search asks for texts to be brought to the cache.
constexpr qsizetype prefetchAhead = 4;

struct PreparedPrompt {
    Prompt prompt;
    // The title, packed with the other titles in the index (see PickerIndex::Texts::titleOf): every search
    // reads every title, so they lie one after the other rather than each in a place of its own.
    quint32 titleAt = 0;
    quint32 titleSize = 0;
    qint32 titleSets = -1; // in the index's title pinyin sets; -1 for a title without Chinese characters
    std::uint32_t titleLetters = 0;
    FieldText content;
    // The prompt's tags, as numbers in the index's tag list, and the distinct words of its content, as numbers in
    // its word list: ranges of the index's flat arrays, so that a search reads them in one sweep.
    quint32 firstTag = 0;
    quint32 tagCount = 0;
    quint32 firstToken = 0;
    quint32 tokenCount = 0;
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

// Every distinct tag once, prepared: a library uses few tags on many prompts, so a query word is scored against
// each tag once per search.
struct TagList {
    std::vector<FieldText> fields;
    QHash<QString, quint32> numbers;

    quint32 numberOf(const QString &tag)
    {
        const auto found = numbers.constFind(tag);
        if (found != numbers.cend())
            return *found;
        const auto number = quint32(fields.size());
        fields.push_back(prepareField(tag));
        numbers.insert(tag, number);
        return number;
    }
};
}

struct PickerIndex::Texts {
    std::vector<PreparedPrompt> prompts;
    TokenList tokens;
    TagList tags;
    std::vector<quint32> tagNumbers;    // every prompt's tags, prompt after prompt
    std::vector<quint32> contentTokens; // every prompt's distinct content words in ascending order, prompt after prompt
    std::vector<char16_t> titleText;    // every prompt's title prepared (FieldText::folded), prompt after prompt
    std::vector<char> titleKeys;        // their FieldText::keys, at the same places (zeros for a title without any)
    std::vector<PinyinSets> titleSets;

    [[nodiscard]] FieldView titleOf(const PreparedPrompt &prompt) const
    {
        const QStringView text(titleText.data() + prompt.titleAt, prompt.titleSize);
        if (prompt.titleSets < 0)
            return {text, {}, nullptr, prompt.titleLetters};
        return {text, QByteArrayView(titleKeys.data() + prompt.titleAt, prompt.titleSize), &titleSets[size_t(prompt.titleSets)], prompt.titleLetters};
    }

    [[nodiscard]] std::span<const quint32> tagsOf(const PreparedPrompt &prompt) const { return {tagNumbers.data() + prompt.firstTag, prompt.tagCount}; }
    [[nodiscard]] std::span<const quint32> tokensOf(const PreparedPrompt &prompt) const
    {
        return {contentTokens.data() + prompt.firstToken, prompt.tokenCount};
    }

    // Asks for what a search reads of a prompt to be brought to the cache, a few prompts before reading it:
    // each prompt's texts lie elsewhere in memory, and waiting for them is most of a search's time.
    void prefetch(const PreparedPrompt &prompt) const
    {
        __builtin_prefetch(contentTokens.data() + prompt.firstToken);
        __builtin_prefetch(titleText.data() + prompt.titleAt);
        for (const FieldView &field : {titleOf(prompt), FieldView(prompt.content)}) {
            if (const PinyinSets *sets = field.pinyin) {
                const auto *bytes = reinterpret_cast<const char *>(sets);
                for (size_t offset = 0; offset < sizeof(PinyinSets); offset += 64)
                    __builtin_prefetch(bytes + offset);
                __builtin_prefetch(field.keys.data());
            }
        }
    }

    void packTitle(PreparedPrompt &prompt, const FieldView &title)
    {
        prompt.titleAt = quint32(titleText.size());
        prompt.titleSize = quint32(title.folded.size());
        const auto *text = reinterpret_cast<const char16_t *>(title.folded.data());
        titleText.insert(titleText.end(), text, text + title.folded.size());
        if (title.keys.isEmpty())
            titleKeys.resize(titleText.size(), '\0');
        else
            titleKeys.insert(titleKeys.end(), title.keys.begin(), title.keys.end());
        prompt.titleSets = -1;
        if (title.pinyin) {
            prompt.titleSets = qint32(titleSets.size());
            titleSets.push_back(*title.pinyin);
        }
        prompt.titleLetters = title.letters;
    }

    void add(const Prompt &prompt)
    {
        PreparedPrompt prepared;
        prepared.prompt = prompt;
        prepared.content = prepareField(prompt.content());
        packTitle(prepared, prepareField(prompt.title()));
        prepared.titleAndTagLetters = prepared.titleLetters;
        prepared.firstTag = quint32(tagNumbers.size());
        for (const QString &tag : prompt.tags()) {
            const quint32 number = tags.numberOf(tag);
            tagNumbers.push_back(number);
            prepared.titleAndTagLetters |= tags.fields[number].letters;
        }
        prepared.tagCount = quint32(tagNumbers.size()) - prepared.firstTag;
        const QStringView content = prepared.content.folded;
        prepared.firstToken = quint32(contentTokens.size());
        forEachToken(content, [&](qsizetype start, qsizetype end) { contentTokens.push_back(tokens.numberOf(content.sliced(start, end - start))); });
        const auto first = contentTokens.begin() + prepared.firstToken;
        std::sort(first, contentTokens.end());
        contentTokens.erase(std::unique(first, contentTokens.end()), contentTokens.end());
        prepared.tokenCount = quint32(contentTokens.size()) - prepared.firstToken;
        prompts.push_back(std::move(prepared));
    }

    // A prompt prepared by an earlier index whose tag and word lists this one continues.
    void addPrepared(const Texts &earlier, const PreparedPrompt &prompt)
    {
        PreparedPrompt prepared = prompt;
        packTitle(prepared, earlier.titleOf(prompt));
        prepared.firstTag = quint32(tagNumbers.size());
        const std::span<const quint32> tagsBefore = earlier.tagsOf(prompt);
        tagNumbers.insert(tagNumbers.end(), tagsBefore.begin(), tagsBefore.end());
        prepared.firstToken = quint32(contentTokens.size());
        const std::span<const quint32> tokensBefore = earlier.tokensOf(prompt);
        contentTokens.insert(contentTokens.end(), tokensBefore.begin(), tokensBefore.end());
        prompts.push_back(std::move(prepared));
    }
};

namespace
{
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

// Whether the new words are the old ones, the last one grown, maybe with more words after it.
bool grows(const QStringList &old, const std::vector<QueryWord> &words)
{
    if (old.isEmpty() || qsizetype(words.size()) < old.size())
        return false;
    for (qsizetype i = 0; i < old.size(); ++i) {
        const QString &now = words[size_t(i)].text();
        if (i + 1 < old.size() ? now != old[i] : !now.startsWith(old[i]))
            return false;
    }
    return true;
}

// Whether every match of the new words is a match of the old ones: they grow the old ones, no word grows long
// enough to forgive a typo (it can then match more than before), and a word that grew is a token (its letters in
// order are looked for within a long text's words; across a long text, within a reach that grows with the word).
bool narrows(const QStringList &old, const std::vector<QueryWord> &words)
{
    if (!grows(old, words))
        return false;
    for (qsizetype i = 0; i < old.size(); ++i) {
        const QueryWord &now = words[size_t(i)];
        if (now.text().size() >= QueryWord::typoMinimum && old[i].size() < QueryWord::typoMinimum)
            return false;
        if (now.text() != old[i] && !now.isToken())
            return false;
    }
    return true;
}

// When pinyin is looked for in a content: now, or later when the content's words already match the query word
// (there it can only raise the score, and most prompts end far below the best ones anyway; see
// PickerIndex::search), or never when an earlier keystroke found it absent.
enum class ContentPinyin { Now, Later, Absent };

// Where a word matched a prompt best.
struct WordBest {
    int score = 0;
    MatchField field = MatchField::None;
    int ceiling = 0; // the score the pinyin left for later may still give; the score itself when none was left
    // The content's pinyin was looked for everywhere, or known before, and does not hold the word: nor then a
    // longer word that starts with it.
    bool pinyinAbsent = false;
    // Where the content's pinyin was first found to hold the word, having looked at every place before it; a
    // longer word that starts with it is found there or after. -1 when not known.
    qsizetype pinyinAt = -1;
};

// A query word with its score against every tag of the tag list and, when it is a token, against every word of
// the token list.
struct SearchWord {
    QueryWord word;
    std::vector<quint8> tagScores;
    std::vector<quint8> tokenScores; // empty when the word is no token
};

// The content's score for the word: by its distinct words when the word is a token, and by pinyin.
// pinyinFrom: where the word's pinyin may first be found in the content (see WordBest::pinyinAt).
int contentScore(const PickerIndex::Texts &texts, const PreparedPrompt &prompt, const SearchWord &search, int floor, ContentPinyin pinyin,
                 qsizetype pinyinFrom, WordBest &notes)
{
    if (search.tokenScores.empty())
        return matchWord(prompt.content, search.word, true, floor);
    int best = 0;
    for (const quint32 token : texts.tokensOf(prompt)) {
        best = std::max<int>(best, search.tokenScores[token]);
        if (best == wordscore::wholeWord)
            return best;
    }
    // Pinyin is looked for only where the word is not found as typed (a long text has the letters of most
    // short words somewhere in its characters' readings, and looking costs a walk through all of them).
    if (pinyin == ContentPinyin::Absent) {
        notes.pinyinAbsent = true;
    } else if (best < wordscore::substring && floor < wordscore::pinyinFull) {
        if (pinyin == ContentPinyin::Later && best > 0) {
            notes.ceiling = wordscore::pinyinFull + contentBonus;
            return best;
        }
        PinyinLook look;
        look.firstFound = true;
        look.from = pinyinFrom;
        const int found = matchPinyin(prompt.content, search.word, look);
        notes.pinyinAbsent = found == 0 && look.lookedEverywhere;
        if (found > 0 && look.lookedEverywhere)
            notes.pinyinAt = look.foundAt;
        best = std::max(best, found);
    }
    return best;
}

// The best match of the word in the prompt's texts, or a score of 0.
WordBest bestMatch(const PickerIndex::Texts &texts, const PreparedPrompt &prompt, const SearchWord &search, ContentPinyin pinyin = ContentPinyin::Now,
                   qsizetype pinyinFrom = 0)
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
        consider(matchWord(texts.titleOf(prompt), search.word, false, 0), titleBonus, MatchField::Title);
        for (const quint32 tag : texts.tagsOf(prompt))
            consider(search.tagScores[tag], tagsBonus, MatchField::Tags);
    }
    WordBest notes;
    if (best.score - contentBonus < wordscore::wholeWord)
        consider(contentScore(texts, prompt, search, best.score - contentBonus, pinyin, pinyinFrom, notes), contentBonus, MatchField::Content);
    best.ceiling = std::max(best.score, notes.ceiling);
    best.pinyinAbsent = notes.pinyinAbsent;
    best.pinyinAt = notes.pinyinAt;
    return best;
}
}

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
        // Kept tags and words keep their numbers; those no longer used stay in the lists until a fresh index.
        texts->tokens = previous->m_texts->tokens;
        texts->tags = previous->m_texts->tags;
        before.reserve(qsizetype(previous->m_texts->prompts.size()));
        for (const PreparedPrompt &prepared : previous->m_texts->prompts)
            before.insert(prepared.prompt.id(), &prepared);
    }
    for (const Prompt &prompt : prompts) {
        const PreparedPrompt *old = before.value(prompt.id());
        if (old && old->prompt.isSharedWith(prompt))
            texts->addPrepared(*previous->m_texts, *old);
        else
            texts->add(prompt);
    }
    texts->tagNumbers.shrink_to_fit();
    texts->titleText.shrink_to_fit();
    texts->titleKeys.shrink_to_fit();
    texts->titleSets.shrink_to_fit();
    texts->contentTokens.shrink_to_fit();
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
    int ceiling; // see WordBest
    std::uint8_t pinyinAbsent; // WordBest::pinyinAbsent of the query's first eight words, one bit each
    quint32 pinyinFrom;        // where the last word's pinyin may first be found in the content (WordBest::pinyinAt)
};

// The pieces' findings one after the other.
std::vector<Found> joined(const std::vector<std::vector<Found>> &pieces)
{
    size_t total = 0;
    for (const std::vector<Found> &piece : pieces)
        total += piece.size();
    std::vector<Found> all;
    all.reserve(total);
    for (const std::vector<Found> &piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The prompts whose pinyin left for later could still bring them among the best `shown`: the threshold is the
// score that `shown` prompts reach already, and a prompt whose ceiling lies below it cannot be among them.
std::vector<size_t> openBelowCeiling(const std::vector<Found> &found, qsizetype shown)
{
    std::vector<size_t> open;
    if (shown <= 0)
        return open;
    std::vector<int> scores(found.size());
    std::transform(found.begin(), found.end(), scores.begin(), [](const Found &one) { return one.score; });
    std::nth_element(scores.begin(), scores.begin() + (shown - 1), scores.end(), std::greater<>());
    const int threshold = scores[size_t(shown - 1)];
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].ceiling > found[i].score && found[i].ceiling >= threshold)
            open.push_back(i);
    }
    return open;
}

PickerHit hitFor(const PickerIndex::Texts &texts, const PreparedPrompt &prepared, const Found &found, const std::vector<SearchWord> &words)
{
    const Prompt &prompt = prepared.prompt;
    PickerHit hit;
    hit.promptId = prompt.id();
    hit.prompt = prompt;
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
        const WordBest best = bestMatch(texts, prepared, search);
        static_cast<void>(matchWord(texts.titleOf(prepared), word, false, 0, &hit.titleMarks));
        const std::span<const quint32> tags = texts.tagsOf(prepared);
        for (size_t t = 0; t < tags.size(); ++t)
            static_cast<void>(matchWord(texts.tags.fields[tags[t]], word, false, 0, &hit.tagMarks[qsizetype(t)]));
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
    const bool sameIndex = memory && memory->index == m_texts.get();
    const bool narrowed = sameIndex && narrows(memory->words, queryWords);
    // What an earlier keystroke learnt of the pinyin in each prompt's content holds for the same words, the last
    // one grown: that the content holds no such pinyin, and, while no word is added, from where the last word may
    // be found.
    const bool pinyinKnown = sameIndex && grows(memory->words, queryWords);
    std::vector<SearchWord> words;
    words.reserve(queryWords.size());
    for (const QueryWord &word : queryWords) {
        SearchWord search{word, {}, {}};
        const std::vector<FieldText> &tags = m_texts->tags.fields;
        search.tagScores.resize(tags.size());
        for (size_t t = 0; t < tags.size(); ++t)
            search.tagScores[t] = quint8(matchWord(tags[t], word, false, 0));
        if (word.isToken()) {
            const std::vector<QString> &tokens = m_texts->tokens.tokens;
            search.tokenScores.resize(tokens.size());
            for (size_t t = 0; t < tokens.size(); ++t)
                search.tokenScores[t] = quint8(matchToken(tokens[t], word));
        }
        words.push_back(std::move(search));
    }

    const qsizetype grownWord = pinyinKnown && qsizetype(words.size()) == memory->words.size() ? memory->words.size() - 1 : -1;
    // A prompt's score when every word matches it somewhere. known: what an earlier keystroke learnt.
    const auto scoreOf = [&](qsizetype at, ContentPinyin pinyin, const Found &known) -> std::optional<Found> {
        const PreparedPrompt &prompt = prompts[size_t(at)];
        Found scored{at, 0, MatchField::None, 0, 0, 0};
        int top = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            const std::uint8_t bit = i < 8 ? std::uint8_t(1u << i) : 0;
            const bool grown = qsizetype(i) == grownWord;
            const WordBest best = bestMatch(*m_texts, prompt, words[i], (known.pinyinAbsent & bit) != 0 ? ContentPinyin::Absent : pinyin,
                                            grown ? known.pinyinFrom : 0);
            if (best.score == 0)
                return std::nullopt;
            if (i + 1 == words.size())
                scored.pinyinFrom = best.pinyinAt >= 0 ? quint32(best.pinyinAt) : grown ? known.pinyinFrom : 0;
            scored.score += best.score;
            scored.ceiling += best.ceiling;
            if (best.pinyinAbsent)
                scored.pinyinAbsent |= bit;
            if (best.score > top) {
                top = best.score;
                scored.field = best.field;
            }
        }
        const int used = usageBonus(m_frecency[size_t(at)]);
        scored.score += used;
        scored.ceiling += used;
        return scored;
    };
    const qsizetype count = narrowed ? qsizetype(memory->matched.size()) : qsizetype(prompts.size());
    std::atomic<bool> stopped = false;
    const auto isCancelled = [&](qsizetype looked) {
        if (cancelled && (looked & 255) == 0 && (stopped.load(std::memory_order_relaxed) || cancelled()))
            stopped = true;
        return stopped.load(std::memory_order_relaxed);
    };
    const auto scan = [&](qsizetype begin, qsizetype end, std::vector<Found> &out) {
        const auto promptAt = [&](qsizetype k) { return narrowed ? memory->matched[size_t(k)] : k; };
        for (qsizetype n = begin; n < end; ++n) {
            if (isCancelled(n - begin))
                return;
            if (n + prefetchAhead < end)
                m_texts->prefetch(prompts[size_t(promptAt(n + prefetchAhead))]);
            const qsizetype at = promptAt(n);
            Found known{0, 0, MatchField::None, 0, 0, 0};
            if (pinyinKnown) {
                known.pinyinAbsent = memory->pinyinAbsent[size_t(at)];
                known.pinyinFrom = memory->pinyinFrom[size_t(at)];
            }
            if (const std::optional<Found> scored = scoreOf(at, ContentPinyin::Later, known))
                out.push_back(*scored);
        }
    };
    std::vector<Found> found = joined(parallel::scanInPieces<Found>(count, parallelFrom, scan));
    if (stopped)
        return {};

    results.totalMatched = int(found.size());
    const auto shown = qsizetype(std::min(found.size(), size_t(std::max(limit, 0))));
    // The pinyin left for later is looked for only in the prompts that could still be among the shown ones: at
    // least `shown` prompts score as much as the threshold, so a prompt whose ceiling is below it cannot be.
    const std::vector<size_t> open = openBelowCeiling(found, shown);
    const auto rescore = [&](qsizetype begin, qsizetype end, std::vector<Found> &) {
        for (qsizetype k = begin; k < end && !isCancelled(k - begin); ++k) {
            Found &one = found[open[size_t(k)]];
            one = scoreOf(one.at, ContentPinyin::Now, one).value_or(one);
        }
    };
    static_cast<void>(parallel::scanInPieces<Found>(qsizetype(open.size()), parallelFrom, rescore));
    if (stopped)
        return {};
    if (memory) {
        memory->index = m_texts.get();
        memory->words.clear();
        for (const QueryWord &word : queryWords)
            memory->words.append(word.text());
        memory->matched.resize(found.size());
        memory->pinyinAbsent.assign(prompts.size(), 0);
        memory->pinyinFrom.assign(prompts.size(), 0);
        for (size_t i = 0; i < found.size(); ++i) {
            memory->matched[i] = found[i].at;
            memory->pinyinAbsent[size_t(found[i].at)] = found[i].pinyinAbsent;
            memory->pinyinFrom[size_t(found[i].at)] = found[i].pinyinFrom;
        }
    }

    const auto better = [this](const Found &a, const Found &b) {
        if (a.score != b.score)
            return a.score > b.score;
        const double usedA = m_frecency[size_t(a.at)];
        const double usedB = m_frecency[size_t(b.at)];
        if (usedA != usedB)
            return usedA > usedB;
        return a.at < b.at;
    };
    std::partial_sort(found.begin(), found.begin() + shown, found.end(), better);
    results.hits.reserve(shown);
    for (qsizetype n = 0; n < shown; ++n)
        results.hits.append(hitFor(*m_texts, prompts[size_t(found[size_t(n)].at)], found[size_t(n)], words));
    return results;
}
}
