#pragma once

#include <cstddef>
#include <cstdint>

// The Mandarin readings of Chinese characters, generated at build time from the Unicode Character Database
// (Unihan_Readings.txt) by src/generators/pinyintablegen.cpp. Read it through pinyin.h.
namespace lumarquill::picker::pinyintable
{
// Every distinct reading, toneless lower-case ASCII, each ended by a NUL; syllableOffsets[i] is where the
// syllable numbered i starts, and syllableOffsets[syllableCount] where the pool ends.
extern const char syllablePool[];
extern const std::uint16_t syllableOffsets[];
extern const std::size_t syllableCount;
// Runs of syllable numbers, one run per character, its main reading first.
extern const std::uint16_t readingLists[];
// The characters, ascending, and for each its run: start in readingLists << 5 | length.
extern const char32_t codePoints[];
extern const std::uint32_t runs[];
extern const std::size_t entryCount;
}
