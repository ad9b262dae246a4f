#pragma once

// Material Design 3 colour scheme generated from a single seed colour
// (light or dark, "tonal spot" variant, standard contrast). Plain C++ so it can be
// used and tested without Qt.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumarquill::theme {

struct ColorRole
{
    std::string_view name; // lowerCamelCase, e.g. "onPrimaryContainer"
    std::uint32_t argb;    // 0xAARRGGBB, always opaque
};

// Colours of one hue and chroma at any tone (0 = black, 100 = white).
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    std::uint32_t tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

// Every role of the light tonal-spot scheme for the seed, always in the same
// order (primary, onPrimary, ..., surfaceContainerHighest).
std::vector<ColorRole> lightTonalSpotScheme(std::uint32_t seedArgb);
// The dark scheme of the same palettes: the same roles in the same order,
// at the dark tones (primary 80 on surface 6, onPrimary 20, ...).
std::vector<ColorRole> darkTonalSpotScheme(std::uint32_t seedArgb);
std::vector<ColorRole> tonalSpotScheme(std::uint32_t seedArgb, bool dark);

// "#RRGGBB" in upper case; alpha is dropped.
std::string toHex(std::uint32_t argb);

// WCAG contrast ratio of two colours, from 1 (identical luminance) to 21.
double contrastRatio(std::uint32_t argbA, std::uint32_t argbB);

} // namespace lumarquill::theme
