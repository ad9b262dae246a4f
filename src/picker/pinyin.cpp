/*
 * Turns a character into its Mandarin readings and a one-letter matching key, by unpacking the
 * generated table. Characters from U+3400 to U+9FFF go through arrays filled on first use, the
 * remaining covered blocks through a binary search of the sorted code points. Both ways lead to an
 * entry number, whose packed run gives the syllable numbers that syllable() turns into text.
 */
#include "picker/pinyin.h"

#include "picker/pinyintable.h"

#include <algorithm>
#include <array>

namespace lumarquill::picker::pinyin
{
namespace
{
// The table's entry of each character from U+3400 to U+9FFF (most Chinese text), found without a search.
constexpr char32_t directFirst = 0x3400;
constexpr char32_t directEnd = 0xA000;
constexpr std::uint16_t noEntry = 0xFFFF;

std::ptrdiff_t searchEntry(char32_t character)
{
    const char32_t *end = pinyintable::codePoints + pinyintable::entryCount;
    const char32_t *found = std::lower_bound(pinyintable::codePoints, end, character);
    return found == end || *found != character ? -1 : found - pinyintable::codePoints;
}

struct Direct {
    std::array<std::uint16_t, directEnd - directFirst> entry;
    std::array<char, directEnd - directFirst> key;
};

// A run packs start and length: 67 is 2 << 5 | 3, three readings from position 2 of readingLists.
// The run must not be empty, since readings[0] is read before the loop.
char keyOfEntry(std::ptrdiff_t entry)
{
    const std::uint32_t run = pinyintable::runs[entry];
    const std::uint16_t *readings = pinyintable::readingLists + (run >> 5);
    const char first = syllable(readings[0]).front();
    for (std::uint32_t i = 1; i < (run & 31u); ++i) {
        if (syllable(readings[i]).front() != first)
            return anyKey;
    }
    return first;
}

const Direct &direct()
{
    // A local static is initialised once even if several threads arrive together; afterwards it is
    // only read.
    static const Direct table = [] {
        Direct made;
        made.entry.fill(noEntry);
        made.key.fill(0);
        for (std::size_t i = 0; i < pinyintable::entryCount; ++i) {
            const char32_t c = pinyintable::codePoints[i];
            if (c >= directFirst && c < directEnd) {
                made.entry[c - directFirst] = std::uint16_t(i);
                made.key[c - directFirst] = keyOfEntry(std::ptrdiff_t(i));
            }
        }
        return made;
    }();
    return table;
}

std::ptrdiff_t entryOf(char32_t character)
{
    if (!mayHaveReading(character))
        return -1;
    if (character >= directFirst && character < directEnd) {
        const std::uint16_t entry = direct().entry[character - directFirst];
        return entry == noEntry ? -1 : entry;
    }
    return searchEntry(character);
}
}

std::span<const std::uint16_t> readingsOf(char32_t character)
{
    const std::ptrdiff_t entry = entryOf(character);
    if (entry < 0)
        return {};
    const std::uint32_t run = pinyintable::runs[entry];
    return {pinyintable::readingLists + (run >> 5), run & 31u};
}

std::size_t syllableCount()
{
    return pinyintable::syllableCount;
}

std::string_view syllable(std::uint16_t number)
{
    if (number >= pinyintable::syllableCount)
        return {};
    const std::uint16_t start = pinyintable::syllableOffsets[number];
    // The next syllable's start less one leaves out the closing NUL: offsets 10 and 16 give five
    // letters. The extra last offset makes this work for the last syllable too.
    return {pinyintable::syllablePool + start, std::size_t(pinyintable::syllableOffsets[number + 1] - start - 1)};
}

char keyOf(char32_t character)
{
    // The filled 0 already means no reading here, so no entry lookup is needed.
    if (character >= directFirst && character < directEnd)
        return direct().key[character - directFirst];
    const std::ptrdiff_t entry = entryOf(character);
    return entry < 0 ? 0 : keyOfEntry(entry);
}
}
