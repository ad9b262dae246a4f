#include "theme/materialscheme.h"

#include "theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumarquill::theme {

namespace {

enum class Palette { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

struct RoleTone
{
    std::string_view name;
    Palette palette;
    double tone;     // in the light scheme
    double darkTone; // in the dark scheme
};

// Tones of each role in the light and the dark scheme. Material's dynamic colours may nudge a
// tone to meet a contrast target, but contrast depends on tone alone, so at
// standard contrast the outcome is the same for every seed: each pair below
// meets its target except light white on tone 40 (6.5 against 7), and white is
// already the best any tone reaches there. Hence a fixed table.
constexpr std::array<RoleTone, 37> kRoles = {{
    {"primary", Palette::Primary, 40, 80},
    {"onPrimary", Palette::Primary, 100, 20},
    {"primaryContainer", Palette::Primary, 90, 30},
    {"onPrimaryContainer", Palette::Primary, 30, 90},
    {"inversePrimary", Palette::Primary, 80, 40},
    {"secondary", Palette::Secondary, 40, 80},
    {"onSecondary", Palette::Secondary, 100, 20},
    {"secondaryContainer", Palette::Secondary, 90, 30},
    {"onSecondaryContainer", Palette::Secondary, 30, 90},
    {"tertiary", Palette::Tertiary, 40, 80},
    {"onTertiary", Palette::Tertiary, 100, 20},
    {"tertiaryContainer", Palette::Tertiary, 90, 30},
    {"onTertiaryContainer", Palette::Tertiary, 30, 90},
    {"error", Palette::Error, 40, 80},
    {"onError", Palette::Error, 100, 20},
    {"errorContainer", Palette::Error, 90, 30},
    {"onErrorContainer", Palette::Error, 30, 90},
    {"background", Palette::Neutral, 98, 6},
    {"onBackground", Palette::Neutral, 10, 90},
    {"surface", Palette::Neutral, 98, 6},
    {"onSurface", Palette::Neutral, 10, 90},
    {"surfaceVariant", Palette::NeutralVariant, 90, 30},
    {"onSurfaceVariant", Palette::NeutralVariant, 30, 80},
    {"outline", Palette::NeutralVariant, 50, 60},
    {"outlineVariant", Palette::NeutralVariant, 80, 30},
    {"shadow", Palette::Neutral, 0, 0},
    {"scrim", Palette::Neutral, 0, 0},
    {"inverseSurface", Palette::Neutral, 20, 90},
    {"inverseOnSurface", Palette::Neutral, 95, 20},
    {"surfaceTint", Palette::Primary, 40, 80},
    {"surfaceDim", Palette::Neutral, 87, 6},
    {"surfaceBright", Palette::Neutral, 98, 24},
    {"surfaceContainerLowest", Palette::Neutral, 100, 4},
    {"surfaceContainerLow", Palette::Neutral, 96, 10},
    {"surfaceContainer", Palette::Neutral, 94, 12},
    {"surfaceContainerHigh", Palette::Neutral, 92, 17},
    {"surfaceContainerHighest", Palette::Neutral, 90, 22},
}};

double relativeLuminance(std::uint32_t argb)
{
    return yFromLstar(lstarFromArgb(argb));
}

} // namespace

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma)
{
}

std::uint32_t TonalPalette::tone(double tone) const
{
    return Hct::from(m_hue, m_chroma, tone).toArgb();
}

std::vector<ColorRole> lightTonalSpotScheme(std::uint32_t seedArgb)
{
    return tonalSpotScheme(seedArgb, false);
}

std::vector<ColorRole> darkTonalSpotScheme(std::uint32_t seedArgb)
{
    return tonalSpotScheme(seedArgb, true);
}

std::vector<ColorRole> tonalSpotScheme(std::uint32_t seedArgb, bool dark)
{
    const double hue = Hct::fromArgb(seedArgb).hue();
    // Tonal spot keeps the seed's hue but tames its chroma; tertiary is the
    // seed's hue turned by 60 degrees, error is a fixed red.
    const TonalPalette primary(hue, 36.0);
    const TonalPalette secondary(hue, 16.0);
    const TonalPalette tertiary(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    const TonalPalette error(25.0, 84.0);

    const auto paletteFor = [&](Palette p) -> const TonalPalette & {
        switch (p) {
        case Palette::Primary:
            return primary;
        case Palette::Secondary:
            return secondary;
        case Palette::Tertiary:
            return tertiary;
        case Palette::Neutral:
            return neutral;
        case Palette::NeutralVariant:
            return neutralVariant;
        case Palette::Error:
            break;
        }
        return error;
    };

    std::vector<ColorRole> roles;
    roles.reserve(kRoles.size());
    for (const RoleTone &role : kRoles) {
        roles.push_back({role.name, paletteFor(role.palette).tone(dark ? role.darkTone : role.tone)});
    }
    return roles;
}

std::string toHex(std::uint32_t argb)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "#";
    for (int shift = 20; shift >= 0; shift -= 4) {
        hex += kDigits[(argb >> shift) & 0xF];
    }
    return hex;
}

double contrastRatio(std::uint32_t argbA, std::uint32_t argbB)
{
    const double a = relativeLuminance(argbA);
    const double b = relativeLuminance(argbB);
    return (std::max(a, b) + 5.0) / (std::min(a, b) + 5.0);
}

} // namespace lumarquill::theme
