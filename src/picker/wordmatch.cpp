#include "picker/wordmatch.h"

#include "model/searchcase.h"
#include "picker/pinyin.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumarquill::picker
{
namespace
{
bool isHan(char16_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || QChar::isSurrogate(c);
}

// A word starts at the text's start, after anything but a letter or digit, and at every Chinese character.
bool isWordStart(QStringView text, qsizetype at)
{
    if (at <= 0)
        return true;
    const char16_t previous = text[at - 1].unicode();
    const char16_t here = text[at].unicode();
    if (isHan(here) || isHan(previous))
        return !QChar::isLowSurrogate(here);
    return !QChar::isLetterOrNumber(previous);
}

// A word ends at the text's end, before anything but a letter or digit, and at every Chinese character.
bool isWordEnd(QStringView text, qsizetype end)
{
    if (end <= 0 || end >= text.size())
        return true;
    const char16_t last = text[end - 1].unicode();
    const char16_t next = text[end].unicode();
    if (isHan(next) || isHan(last))
        return !QChar::isLowSurrogate(next);
    return !QChar::isLetterOrNumber(next);
}

// --- Exact: the word as it is --------------------------------------------------------------------------------
int exact(const FieldView &field, const QueryWord &word, QList<MarkRange> *marks)
{
    const QStringView text = field.folded;
    const qsizetype n = word.text().size();
    int best = 0;
    qsizetype bestAt = -1;
    // The first few places only: a word found at a word start is what counts.
    qsizetype at = word.finder().indexIn(text);
    for (int looked = 0; at >= 0 && looked < 16; ++looked, at = word.finder().indexIn(text, at + 1)) {
        int score = wordscore::substring;
        if (isWordStart(text, at))
            score = isWordEnd(text, at + n) ? wordscore::wholeWord : wordscore::wordPrefix;
        if (score > best) {
            best = score;
            bestAt = at;
            if (best == wordscore::wholeWord)
                break;
        }
    }
    if (best > 0 && marks)
        marks->append({int(bestAt), int(n)});
    return best;
}

// --- Pinyin: Chinese characters by their readings -------------------------------------------------------------
struct PinyinWalk {
    QStringView text;
    const char16_t *word;
    qsizetype length;
    int budget = 256; // steps, so that a pathological text cannot stall the search
    bool outOfSteps = false;
    int full = 0;     // syllables typed in full on the way found
    int units = 0;    // characters consumed on it
    qsizetype end = 0;

    char32_t codePointAt(qsizetype at, qsizetype *size) const
    {
        const char16_t c = text[at].unicode();
        if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
            *size = 2;
            return QChar::surrogateToUcs4(c, text[at + 1].unicode());
        }
        *size = 1;
        return c;
    }

    // Whether the rest of the word, from i, is spelled by the characters from at on: each character takes the
    // start of one of its readings (its initial at least, its whole syllable at most).
    bool from(QByteArrayView keys, qsizetype at, qsizetype i)
    {
        if (i == length) {
            end = at;
            return true;
        }
        if (at >= text.size() || keys[at] == 0)
            return false;
        if (--budget < 0) {
            outOfSteps = true;
            return false;
        }
        const char key = keys[at];
        if (key != pinyin::anyKey && key != char(word[i]))
            return false;
        qsizetype size = 1;
        const char32_t character = codePointAt(at, &size);
        for (const std::uint16_t reading : pinyin::readingsOf(character)) {
            const std::string_view syllable = pinyin::syllable(reading);
            qsizetype common = 0;
            while (common < qsizetype(syllable.size()) && i + common < length && char16_t(syllable[size_t(common)]) == word[i + common])
                ++common;
            for (qsizetype take = common; take >= 1; --take) {
                if (from(keys, at + size, i + take)) {
                    ++units;
                    if (take == qsizetype(syllable.size()) || (i + take == length && take >= 2))
                        ++full;
                    return true;
                }
            }
        }
        return false;
    }
};

// Whether the text's Chinese characters can spell the word at all: one character read as a syllable that starts
// with the word, or two neighbours whose first letters the word's start allows.
bool mayMatchPinyin(const PinyinSets &text, const PinyinSets &needs)
{
    return (text.syllables & needs.syllables).any() || (text.pairs & needs.pairs).any();
}

// The next place from at on whose key is first or anyKey; size when none.
qsizetype nextCandidate(const char *keys, qsizetype at, qsizetype size, char first)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(first);
    const __m128i any = _mm_set1_epi8(pinyin::anyKey);
    for (; at + 16 <= size; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(keys + at));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, wanted), _mm_cmpeq_epi8(chunk, any)));
        if (mask != 0)
            return at + std::countr_zero(unsigned(mask));
    }
#endif
    for (; at < size; ++at) {
        if (keys[at] == first || keys[at] == pinyin::anyKey)
            return at;
    }
    return size;
}
}

int matchPinyin(const FieldView &field, const QueryWord &word, QList<MarkRange> *marks, bool firstFound)
{
    PinyinLook look;
    look.firstFound = firstFound;
    look.marks = marks;
    return matchPinyin(field, word, look);
}

int matchPinyin(const FieldView &field, const QueryWord &word, PinyinLook &look)
{
    look.lookedEverywhere = true;
    look.foundAt = -1;
    const bool firstFound = look.firstFound;
    if (field.keys.isEmpty() || !word.mayBePinyin() || !mayMatchPinyin(*field.pinyin, word.pinyinNeeds()))
        return 0;
    const auto *wordText = reinterpret_cast<const char16_t *>(word.text().constData());
    const char first = char(wordText[0]);
    const char *keys = field.keys.constData();
    const qsizetype size = field.keys.size();
    int best = 0;
    qsizetype bestAt = -1;
    qsizetype bestEnd = -1;
    // The first places whose key is the word's first letter are looked at, whether or not they are worth a walk:
    // a word then finds only where a shorter word that starts it finds too, so a growing query narrows.
    int places = 0;
    const int maxPlaces = firstFound ? 64 : 32;
    // A place is worth a walk when the word fits in its character alone, or the next character's key is one
    // the word allows second.
    const bool mayFitOne = word.pinyinNeeds().syllables.any();
    const std::uint32_t second = word.pinyinSecondLetters();
    const auto worthAWalk = [&](qsizetype at) {
        if (mayFitOne)
            return true;
        const qsizetype next = at + (at + 1 < size && keys[at + 1] == pinyin::trailKey ? 2 : 1);
        if (next >= size)
            return false;
        const char key = keys[next];
        return key == pinyin::anyKey || (key >= 'a' && key <= 'z' && (second & (1u << (key - 'a'))) != 0);
    };
    // The places before `from` are known not to hold the word: they count as looked at, as they would from the
    // start, so that where the search ends does not depend on where it began.
    const qsizetype from = std::clamp<qsizetype>(look.from, 0, size);
    qsizetype at = nextCandidate(keys, 0, size, first);
    for (; at < from && places < maxPlaces; at = nextCandidate(keys, at + 1, size, first))
        ++places;
    // The places worth a walk are gathered a few at a time and their characters asked for together: a walk
    // starts by reading its character, which is rarely in the cache, and most walks end at once.
    constexpr int batchSize = 16;
    std::array<qsizetype, batchSize> batch;
    bool done = false;
    while (!done && at < size && places < maxPlaces) {
        int gathered = 0;
        for (; at < size && gathered < batchSize && places < maxPlaces; at = nextCandidate(keys, at + 1, size, first)) {
            ++places;
            if (worthAWalk(at)) {
                batch[size_t(gathered++)] = at;
                __builtin_prefetch(field.folded.constData() + at);
            }
        }
        for (int k = 0; k < gathered && !done; ++k) {
            const qsizetype place = batch[size_t(k)];
            PinyinWalk walk{field.folded, wordText, word.text().size()};
            if (!walk.from(field.keys, place, 0)) {
                if (walk.outOfSteps)
                    look.lookedEverywhere = false;
                continue;
            }
            const int score = wordscore::pinyinInitials
                + int(std::lround(double(wordscore::pinyinFull - wordscore::pinyinInitials) * walk.full / std::max(walk.units, 1)));
            if (score > best) {
                best = score;
                bestAt = place;
                bestEnd = walk.end;
                done = best == wordscore::pinyinFull || firstFound;
            }
        }
    }
    look.foundAt = bestAt;
    if (best > 0 && look.marks)
        look.marks->append({int(bestAt), int(bestEnd - bestAt)});
    return best;
}

namespace
{
// --- One typo ------------------------------------------------------------------------------------------------
// Whether text and word differ by at most one missing, extra, wrong or swapped letter.
bool withinOneEdit(const char16_t *text, qsizetype textSize, const char16_t *word, qsizetype wordSize)
{
    qsizetype i = 0;
    while (i < textSize && i < wordSize && text[i] == word[i])
        ++i;
    const auto same = [](const char16_t *a, const char16_t *b, qsizetype n) { return n <= 0 || std::memcmp(a, b, size_t(n) * 2) == 0; };
    if (textSize == wordSize) {
        if (i == wordSize)
            return true;
        if (same(text + i + 1, word + i + 1, wordSize - i - 1))
            return true; // wrong letter
        return i + 1 < wordSize && text[i] == word[i + 1] && text[i + 1] == word[i] && same(text + i + 2, word + i + 2, wordSize - i - 2);
    }
    if (textSize == wordSize - 1)
        return same(text + i, word + i + 1, textSize - i); // an extra letter typed
    if (textSize == wordSize + 1)
        return same(text + i + 1, word + i, wordSize - i); // a letter left out
    return false;
}

// The start of a word of the text at which the word is typed with one typo (the text's word may go on).
int typoAt(QStringView text, const QueryWord &word, qsizetype start, qsizetype *matched)
{
    if (start < 0 || start >= text.size() || !isWordStart(text, start))
        return 0;
    const auto *t = reinterpret_cast<const char16_t *>(text.data()) + start;
    const auto *w = reinterpret_cast<const char16_t *>(word.text().constData());
    const qsizetype n = word.text().size();
    const qsizetype room = text.size() - start;
    for (const qsizetype size : {n, n - 1, n + 1}) {
        if (size <= room && withinOneEdit(t, size, w, n)) {
            *matched = size;
            return wordscore::typo;
        }
    }
    return 0;
}

int typoMatch(const FieldView &field, const QueryWord &word, QList<MarkRange> *marks)
{
    if (!word.forgivesTypo())
        return 0;
    const QStringView text = field.folded;
    const qsizetype half = word.firstHalf().needle().size();
    qsizetype matched = 0;
    const auto found = [&](qsizetype start) {
        if (typoAt(text, word, start, &matched) == 0)
            return false;
        if (marks)
            marks->append({int(start), int(matched)});
        return true;
    };
    // One typo leaves one half of the word as typed: only the places of either half are looked at.
    int looked = 0;
    for (qsizetype at = word.firstHalf().indexIn(text); at >= 0 && looked < 64; at = word.firstHalf().indexIn(text, at + 1), ++looked) {
        if (found(at))
            return wordscore::typo;
    }
    looked = 0;
    for (qsizetype at = word.secondHalf().indexIn(text, half - 1); at >= 0 && looked < 64;
         at = word.secondHalf().indexIn(text, at + 1), ++looked) {
        for (const qsizetype start : {at - half, at - half - 1, at - half + 1}) {
            if (found(start))
                return wordscore::typo;
        }
    }
    return 0;
}

// --- Fuzzy: the letters in order ------------------------------------------------------------------------------
constexpr qsizetype maxFuzzy = 64; // longer words are not looked for letter by letter

// The score of letters found in order at the given places of the text: word starts and runs weigh most, gaps
// cost a little.
int fuzzyScore(QStringView text, const qsizetype *positions, qsizetype n)
{
    int raw = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const qsizetype p = positions[j];
        raw += 2;
        if (isWordStart(text, p))
            raw += 3;
        if (j > 0) {
            const qsizetype gap = p - positions[j - 1] - 1;
            raw += gap == 0 ? 2 : -int(std::min<qsizetype>(gap, 3));
        }
    }
    const double quality = std::clamp(double(raw) / double(7 * n - 2), 0.0, 1.0);
    return wordscore::fuzzyWorst + int(std::lround((wordscore::fuzzyBest - wordscore::fuzzyWorst) * quality));
}

int fuzzyMatch(const FieldView &field, const QueryWord &word, bool longText, QList<MarkRange> *marks)
{
    const QStringView text = field.folded;
    const QStringView w = word.text();
    const qsizetype n = w.size();
    if (n < 2 || n > maxFuzzy || text.size() < n)
        return 0;
    const qsizetype widest = longText ? 3 * n + 2 : text.size();
    int best = 0;
    std::array<qsizetype, maxFuzzy> positions;
    std::array<qsizetype, maxFuzzy> bestPositions;
    qsizetype from = 0;
    for (int tries = 0; tries < 16; ++tries) {
        const qsizetype start = text.indexOf(w[0], from);
        if (start < 0)
            break;
        // Forwards to the first place where the whole word is found in order, then backwards from its end for
        // the tightest placing that ends there.
        qsizetype at = start;
        qsizetype i = 0;
        const qsizetype stop = std::min(text.size(), start + widest);
        for (; at < stop && i < n; ++at) {
            if (text[at] == w[i])
                ++i;
        }
        if (i < n) {
            if (stop == text.size())
                break; // not from here, so not from any later place either
            from = start + 1;
            continue;
        }
        qsizetype back = at - 1;
        for (qsizetype j = n - 1; j >= 0; --back) {
            if (text[back] == w[j])
                positions[size_t(j--)] = back;
        }
        from = positions[0] + 1;
        if (positions[size_t(n - 1)] - positions[0] + 1 > widest)
            continue;
        const int score = fuzzyScore(text, positions.data(), n);
        if (score > best) {
            best = score;
            bestPositions = positions;
        }
    }
    if (best > 0 && marks) {
        for (qsizetype j = 0; j < n; ++j)
            marks->append({int(bestPositions[size_t(j)]), 1});
    }
    return best;
}
}

FieldText prepareField(const QString &text)
{
    FieldText field;
    if (canLowerAsciiOnly(text)) {
        field.folded = lowerForSearch(text);
    } else {
        field.folded = QString(text.size(), Qt::Uninitialized);
        auto *out = reinterpret_cast<char16_t *>(field.folded.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar::toLower(text[i].unicode());
    }
    const auto *folded = reinterpret_cast<const char16_t *>(field.folded.constData());
    std::shared_ptr<PinyinSets> sets;
    std::uint32_t previousInitials = 0; // of the Chinese character just before, one bit per letter
    for (qsizetype i = 0; i < field.folded.size(); ++i) {
        const char16_t c = folded[i];
        if (c >= u'a' && c <= u'z')
            field.letters |= 1u << (c - u'a');
        if (c < 0x3400) {
            previousInitials = 0;
            continue;
        }
        char32_t character = c;
        qsizetype size = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < field.folded.size() && QChar::isLowSurrogate(folded[i + 1])) {
            character = QChar::surrogateToUcs4(c, folded[i + 1]);
            size = 2;
        }
        const char key = pinyin::mayHaveReading(character) ? pinyin::keyOf(character) : 0;
        std::uint32_t initials = 0;
        if (key != 0) {
            if (field.keys.isEmpty()) {
                field.keys = QByteArray(field.folded.size(), '\0');
                sets = std::make_shared<PinyinSets>();
            }
            field.keys[i] = key;
            if (size == 2)
                field.keys[i + 1] = pinyin::trailKey;
            for (const std::uint16_t reading : pinyin::readingsOf(character)) {
                const std::string_view syllable = pinyin::syllable(reading);
                initials |= 1u << (syllable.front() - 'a');
                for (const char letter : syllable)
                    field.letters |= 1u << (letter - 'a');
                sets->syllables.set(reading);
            }
            for (std::uint32_t before = previousInitials; before != 0; before &= before - 1) {
                for (std::uint32_t after = initials; after != 0; after &= after - 1)
                    sets->pairs.set(size_t(std::countr_zero(before) * 26 + std::countr_zero(after)));
            }
        }
        previousInitials = initials;
        i += size - 1;
    }
    field.pinyin = std::move(sets);
    return field;
}

bool isTokenCharacter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    return !isHan(c) && QChar::isLetterOrNumber(c);
}

QueryWord::QueryWord(QString folded)
    : m_text(std::move(folded))
    , m_finder(m_text)
    , m_firstHalf(QStringView(m_text).first(m_text.size() / 2))
    , m_secondHalf(QStringView(m_text).sliced(m_text.size() / 2))
{
    bool letters = !m_text.isEmpty();
    bool asciiLetters = !m_text.isEmpty();
    m_isToken = !m_text.isEmpty();
    for (const QChar c : std::as_const(m_text)) {
        const char16_t u = c.unicode();
        asciiLetters &= u >= u'a' && u <= u'z';
        letters &= c.isLetter() && !isHan(u);
        m_isToken &= isTokenCharacter(u);
        if (u >= u'a' && u <= u'z')
            m_letters |= 1u << (u - u'a');
    }
    m_mayBePinyin = asciiLetters;
    m_forgivesTypo = letters && m_text.size() >= typoMinimum;
    if (!m_mayBePinyin)
        return;
    // One character read as a syllable that starts with the word; or a first character that takes the word's
    // first k letters (the start of some syllable) and a second one whose reading starts with the next letter.
    const auto startsSyllable = [&text = std::as_const(m_text)](qsizetype k, std::uint16_t syllable) {
        const std::string_view reading = pinyin::syllable(syllable);
        if (qsizetype(reading.size()) < k)
            return false;
        for (qsizetype i = 0; i < k; ++i) {
            if (char16_t(reading[size_t(i)]) != text[i].unicode())
                return false;
        }
        return true;
    };
    const auto count = std::uint16_t(std::min(pinyin::syllableCount(), pinyin::maxSyllables));
    for (std::uint16_t syllable = 0; syllable < count; ++syllable) {
        if (startsSyllable(m_text.size(), syllable))
            m_pinyinNeeds.syllables.set(syllable);
    }
    const int first = std::as_const(m_text)[0].unicode() - u'a';
    for (qsizetype k = 1; k < m_text.size() && k <= 6; ++k) {
        bool isStart = false;
        for (std::uint16_t syllable = 0; syllable < count && !isStart; ++syllable)
            isStart = startsSyllable(k, syllable);
        if (isStart) {
            m_pinyinNeeds.pairs.set(size_t(first * 26 + (std::as_const(m_text)[k].unicode() - u'a')));
            m_pinyinSecondLetters |= 1u << (std::as_const(m_text)[k].unicode() - u'a');
        }
    }
}

QueryWord::QueryWord(const QueryWord &other)
    : QueryWord(other.m_text)
{
}

int matchWord(const FieldView &field, const QueryWord &word, bool longText, int floor, QList<MarkRange> *marks)
{
    if (field.folded.isEmpty() || word.text().isEmpty())
        return 0;
    // Letters of the word that the text (read as pinyin too) lacks: one may be a typo, more cannot match.
    const int missing = std::popcount(word.letters() & ~field.letters);
    if (missing > 1 || (missing == 1 && !word.forgivesTypo()))
        return 0;
    int best = 0;
    qsizetype marksBefore = marks ? marks->size() : 0;
    // Tries the method (which cannot score above ceiling) unless the best so far is already as good; keeps
    // the marks of the best method only.
    const auto attempt = [&](int ceiling, auto method) {
        if (ceiling <= std::max(best, floor))
            return;
        QList<MarkRange> found;
        const int score = method(marks ? &found : nullptr);
        if (score > best) {
            best = score;
            if (marks) {
                marks->resize(marksBefore);
                marks->append(found);
            }
        }
    };
    attempt(wordscore::wholeWord, [&](QList<MarkRange> *m) { return exact(field, word, m); });
    attempt(wordscore::pinyinFull, [&](QList<MarkRange> *m) { return matchPinyin(field, word, m, longText && !marks); });
    attempt(wordscore::fuzzyBest, [&](QList<MarkRange> *m) { return fuzzyMatch(field, word, longText, m); });
    attempt(wordscore::typo, [&](QList<MarkRange> *m) { return typoMatch(field, word, m); });
    return best;
}

int matchToken(QStringView token, const QueryWord &word)
{
    const QStringView w = word.text();
    if (token.size() >= w.size()) {
        if (token.startsWith(w))
            return token.size() == w.size() ? wordscore::wholeWord : wordscore::wordPrefix;
        if (token.sliced(1).contains(w))
            return wordscore::substring;
    }
    int best = 0;
    // The letters in order within the word.
    if (w.size() >= 2 && w.size() <= maxFuzzy && token.size() > w.size()) {
        std::array<qsizetype, maxFuzzy> positions;
        qsizetype j = 0;
        for (qsizetype i = 0; i < token.size() && j < w.size(); ++i) {
            if (token[i] == w[j])
                positions[size_t(j++)] = i;
        }
        if (j == w.size()) {
            // Tightened from the end, as for any text.
            qsizetype back = positions[size_t(j - 1)];
            for (qsizetype k = w.size() - 1; k >= 0; --back) {
                if (token[back] == w[k])
                    positions[size_t(k--)] = back;
            }
            best = fuzzyScore(token, positions.data(), w.size());
        }
    }
    if (best < wordscore::typo && word.forgivesTypo()) {
        qsizetype matched = 0;
        if (typoAt(token, word, 0, &matched) > 0)
            best = wordscore::typo;
    }
    return best;
}

QList<MarkRange> joinedMarks(QList<MarkRange> marks)
{
    std::sort(marks.begin(), marks.end(), [](const MarkRange &a, const MarkRange &b) { return a.start < b.start; });
    QList<MarkRange> joined;
    for (const MarkRange &mark : std::as_const(marks)) {
        if (mark.length <= 0)
            continue;
        if (!joined.isEmpty() && mark.start <= joined.back().start + joined.back().length) {
            MarkRange &last = joined.back();
            last.length = std::max(last.start + last.length, mark.start + mark.length) - last.start;
        } else {
            joined.append(mark);
        }
    }
    return joined;
}
}
