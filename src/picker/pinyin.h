#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lumarquill::picker::pinyin
{
// The readings of a character without tones, in lower-case ASCII (ü as v, and again as u), its main reading
// first, as syllable numbers; empty for a character without a Mandarin reading.
[[nodiscard]] std::span<const std::uint16_t> readingsOf(char32_t character);
[[nodiscard]] std::string_view syllable(std::uint16_t number);
// How many syllables there are; they are numbered from 0.
[[nodiscard]] std::size_t syllableCount();
// At most this many, so that a set of them fits a fixed bitset.
inline constexpr std::size_t maxSyllables = 512;

// A character's key in the matching index: the first letter its readings share ('z' for 中), anyKey when its
// readings start with different letters (重: zhong, chong), 0 when it has no reading.
inline constexpr char anyKey = '*';
[[nodiscard]] char keyOf(char32_t character);
// The key of a character's second code unit when it lies outside the basic plane: no letter, so no walk starts or
// goes on there.
inline constexpr char trailKey = '+';

// Whether the character lies in the blocks of CJK ideographs the table covers (a quick test before readingsOf).
[[nodiscard]] constexpr bool mayHaveReading(char32_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF) || c == 0x3007;
}
}
