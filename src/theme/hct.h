#pragma once

// HCT colour space: CAM16 hue and chroma paired with CIE L* as "tone".
// Tone alone decides contrast between two colours, which is what lets the
// theme pick colours by tone and still guarantee legibility.

#include <cstdint>

namespace lumarquill::theme {

// sRGB channel (0..255) to linear RGB on a 0..100 scale.
double linearized(int component);
// Linear RGB (0..100) back to an sRGB channel, rounded and clamped to 0..255.
int delinearized(double linear);

// Relative luminance Y (0..100) <-> L* (0..100).
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(std::uint32_t argb);

class Hct
{
public:
    static Hct fromArgb(std::uint32_t argb);
    // Closest sRGB colour to the request: hue and tone are kept, chroma is
    // reduced when the requested one is outside the sRGB gamut.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    std::uint32_t toArgb() const { return m_argb; }

private:
    explicit Hct(std::uint32_t argb);

    double m_hue = 0.0;
    double m_chroma = 0.0;
    double m_tone = 0.0;
    std::uint32_t m_argb = 0xFF000000u;
};

} // namespace lumarquill::theme
