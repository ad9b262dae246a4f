/*
 * Converts between 8-bit sRGB colours and hue, chroma and tone, with hue and chroma taken from
 * CAM16 and tone from the CIE L* of the luminance. Measuring a colour linearizes its channels to a
 * 0 to 100 scale and takes them through XYZ to cone responses. Building one first tries Newton's
 * method on CAM16 lightness and, when that gives 0, bisects on the surface of the RGB cube. The
 * 8-bit result is then measured again, so an Hct describes the colour it holds and not the values
 * asked for.
 */
#include "theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lumarquill::theme {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// CIE constants for the L* curve.
constexpr double kEpsilon = 216.0 / 24389.0;
// The exact fractions make both pieces of the L* curve meet: kKappa times kEpsilon is 8, the L*
// where the linear piece ends.
constexpr double kKappa = 24389.0 / 27.0;

// Luminance weights of linear sRGB.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// The middle row repeats kYFromLinrgb. The two must stay equal, or tone and CAM16 would work from
// different luminances.
constexpr Mat3 kXyzFromLinrgb = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

constexpr Mat3 kCam16RgbFromXyz = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

// Linear sRGB straight to cone responses with the default viewing
// conditions' illuminant discount and luminance factor folded in, and back.
// Precomputed so the solver's inner loop stays cheap.
constexpr Mat3 kScaledDiscountFromLinrgb = {{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};

// Must remain the inverse of kScaledDiscountFromLinrgb, or findResultByJ would aim at other hues
// than hueOf measures.
constexpr Mat3 kLinrgbFromScaledDiscount = {{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

// Takes v as a column: each result component is v's dot product with one row of m, so the tables
// hold one output per row.
Vec3 multiply(const Vec3 &v, const Mat3 &m)
{
    return {
        v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
        v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
        v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2],
    };
}

double signum(double x)
{
    return x < 0.0 ? -1.0 : (x == 0.0 ? 0.0 : 1.0);
}

// fmod keeps the sign of its input, so a negative remainder is lifted by a turn: -30 gives 330,
// and 725 gives 5.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// Adding four whole turns first keeps fmod's input positive for the differences of hues passed in
// here, so the result lies from 0 up to 2 pi.
double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// Alpha is always 0xFF, so no colour made here equals 0; findResultByJ relies on that to use 0 as
// its "no result".
std::uint32_t argbFromRgb(int r, int g, int b)
{
    return 0xFF000000u | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8)
           | std::uint32_t(b & 0xFF);
}

std::uint32_t argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// The luminance weights add up to 1, so a grey's linear channels each equal its Y. L* 50 has a Y
// of about 18.4 and becomes level 119.
std::uint32_t argbFromLstar(double lstar)
{
    const int c = delinearized(yFromLstar(lstar));
    return argbFromRgb(c, c, c);
}

Vec3 linrgbFromArgb(std::uint32_t argb)
{
    return {linearized(int((argb >> 16) & 0xFF)), linearized(int((argb >> 8) & 0xFF)),
            linearized(int(argb & 0xFF))};
}

// CAM16 viewing conditions HCT is defined in: D65 white, an average surround
// and a mid-grey (L* 50) background lit at ~64 lux.
struct ViewingConditions
{
    // Background luminance as a fraction of white's, about 0.184 here.
    double n;
    // Achromatic response of white, the reference that a colour's own response is divided by to
    // get lightness.
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    double fl;
    double flRoot;
    double z;
    Vec3 rgbD;
};

ViewingConditions makeDefaultViewingConditions()
{
    const Vec3 whitePoint = {95.047, 100.0, 108.883};
    const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    const Vec3 rgbW = multiply(whitePoint, kCam16RgbFromXyz);
    const double f = 0.8 + surround / 10.0;
    // The two pieces meet at 0.59 when f is 0.9. With the surround of 2.0, f is 1.0 and c becomes
    // 0.69.
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                              : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // Blends between full adaptation (d of 1, white reads 100 in each channel) and none (d of 0, a
    // gain of 1); d is about 0.85 here.
    const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                       d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // Filled by position: nbb serves as both nbb and ncb, and f becomes nc. Nearly all fields are
    // doubles, so reordering them in the struct alone would mix up values without a compile error.
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

// Built on the first call and kept; the language runs that initialization once even when several
// threads arrive together.
const ViewingConditions &vc()
{
    static const ViewingConditions conditions = makeDefaultViewingConditions();
    return conditions;
}

struct HueChroma
{
    // In degrees, from 0 up to 360, whereas the solver works in radians.
    double hue;
    double chroma;
};

HueChroma cam16FromArgb(std::uint32_t argb)
{
    const ViewingConditions &v = vc();
    const Vec3 xyz = multiply(linrgbFromArgb(argb), kXyzFromLinrgb);
    const Vec3 cone = multiply(xyz, kCam16RgbFromXyz);

    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = v.rgbD[i] * cone[i];
        // The power is taken of the magnitude and the sign put back afterwards, because a negative
        // base with a fractional exponent gives NaN.
        const double af = std::pow(v.fl * std::fabs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const auto [rA, gA, bA] = adapted;

    // The weights in a and in b each cancel out for equal responses, so colours near grey get a
    // chroma near 0.
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * v.nbb;
    const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);

    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
    // For black every response is 0; the added 0.305 keeps this from being 0 / 0, and chroma comes
    // out as 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    return {hue, alpha * std::sqrt(j / 100.0)};
}

// ---------------------------------------------------------------------------
// Solver: finds the sRGB colour for a requested hue / chroma / tone. Tone
// fixes Y, so the search runs on the plane of constant Y through the RGB cube.

double trueDelinearized(double linear)
{
    // Neither rounded nor clamped: bisectToLimit needs the fraction to find the planes around a
    // value, and delinearized does both itself.
    const double normalized = linear / 100.0;
    const double v = normalized <= 0.0031308 ? normalized * 12.92
                                             : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return v * 255.0;
}

// Linear values half way between consecutive 8-bit sRGB levels; bisecting on
// them stops as soon as the result can no longer change after rounding.
const std::array<double, 255> &criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Plane i separates levels i and i + 1, so 256 levels need 255 planes. The curve must
            // match linearized.
            const double normalized = (i + 0.5) / 255.0;
            p[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

// Expects input already scaled by kScaledDiscountFromLinrgb, so unlike cam16FromArgb it applies no
// discount or luminance factor.
double chromaticAdaptation(double component)
{
    const double af = std::pow(std::fabs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double absolute = std::fabs(adapted);
    // Solves 400x / (x + 27.13) = absolute for x. The forward curve stays below 400; above that
    // the quotient turns negative and is held at 0, which keeps pow from giving NaN.
    const double base = std::max(0.0, 27.13 * absolute / (400.0 - absolute));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// Whether going up from a meets b before c, also across the wrap. For 3, -3 and -2 the distances
// from a are about 0.28 and 1.28, so the answer is true.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerpPoint(const Vec3 &from, double t, const Vec3 &to)
{
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
            from[2] + (to[2] - from[2]) * t};
}

// Point of segment from-to where the given axis equals coordinate.
Vec3 setCoordinate(const Vec3 &from, double coordinate, const Vec3 &to, int axis)
{
    // The ends must differ on this axis, or this divides by zero; bisectToLimit skips axes where
    // they are equal.
    const double t = (coordinate - from[axis]) / (to[axis] - from[axis]);
    return lerpPoint(from, t, to);
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

// The negative first component is the marker bisectToSegment tests; a real vertex has all
// components from 0 to 100.
constexpr Vec3 kNoVertex = {-1.0, -1.0, -1.0};

// n-th candidate vertex (0..11) of the polygon cut from the RGB cube by the
// plane of constant Y: each cube edge parallel to one axis may cross it.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    // n / 4 picks the channel to solve for (r, g, then b), and n % 4 picks one of four 0 or 100
    // pairs for the other two. For n = 6, b is 100 and r is 0, so a y of 50 gives g = (50 - 7.22)
    // / 0.7152, about 59.8.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : kNoVertex;
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : kNoVertex;
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : kNoVertex;
}

// Polygon edge whose hue range contains the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left = kNoVertex;
    Vec3 right = kNoVertex;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    // While left and right are the same vertex, the arc is the whole circle, which
    // areInCyclicOrder cannot express, so the next vertex cuts it unconditionally. With vertices
    // at hues 0 and then 2, a target of 1 leaves the arc 0 to 2, and a target of 3 leaves 2 round
    // to 0.
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            // Keeps the part of the arc that holds the target; later vertices outside that arc are
            // passed over.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Most chromatic in-gamut colour with the given Y and hue: on the cube surface.
Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    const auto &planes = criticalPlanes();
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) {
            continue;
        }
        int lPlane;
        int rPlane;
        if (left[axis] < right[axis]) {
            // Rounds outwards so the planes enclose the segment: levels 10.2 and 20.6 give planes
            // 9 and 21, which stand at 9.5 and 21.5.
            lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Eight halvings bring the widest span, -1 to 255, down to 1. Those two ends lie outside
        // the table but are not looked up, as a midpoint of planes more than 1 apart falls
        // strictly between them.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, planes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // After a cut an end sits right on a rounding threshold; the middle of what is left keeps off
    // it.
    return lerpPoint(left, 0.5, right);
}

// Inverse CAM16 with J refined by Newton's method until Y matches; returns 0
// when the colour falls outside the sRGB gamut.
std::uint32_t findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions &v = vc();
    // A first guess near the answer: a Y of 18.4 starts J at about 47.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    // Each round builds the colour for the present J at fixed hue and chroma, then corrects J by
    // the error in Y. If J 50 gives a Y of 20 where 18 is wanted, the next J is 50 - 2 * 50 / 40 =
    // 47.5.
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        // Undoes the chroma formula of cam16FromArgb to get t back.
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = v.aw * std::pow(jNormalized, 1.0 / v.c / v.z);
        const double p2 = ac / v.nbb;
        // Solves the equation for t for the length of (a, b) along the wanted hue.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Inverts the equations for p2, a and b. With a and b at 0, all three responses are p2 /
        // 3.05, matching the weights 40, 20 and 1 over 20.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                             inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1]
                           + kYFromLinrgb[2] * linrgb[2];
        // Also keeps the correction of J below from dividing by zero.
        if (fnj <= 0) {
            return 0;
        }
        // The fifth round accepts the Y it has reached, whatever error remains.
        if (round == 4 || std::fabs(fnj - y) < 0.002) {
            // The slack of 0.01 allows for the error left in Y; delinearized clamps such a channel
            // to 255.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return argbFromLinrgb(linrgb);
        }
        // fn(j) grows roughly like j^2, so 2 * fn(j) / j approximates its slope.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

std::uint32_t solveToArgb(double hueDegrees, double chroma, double lstar)
{
    // Almost no chroma, or a tone at black or white, gives a grey straight away, and the hue is
    // ignored.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) {
        return argbFromLstar(lstar);
    }
    const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * kPi;
    const double y = yFromLstar(lstar);
    if (const std::uint32_t exact = findResultByJ(hueRadians, chroma, y); exact != 0) {
        return exact;
    }
    // Out of gamut, hue and tone are held and chroma gives way, down to the most the cube allows.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace

double linearized(int component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                     : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear)
{
    // Clamping comes after rounding, so a linear 100.01 gives 255 and slightly negative values
    // give 0.
    return std::clamp(int(std::round(trueDelinearized(linear))), 0, 255);
}

double yFromLstar(double lstar)
{
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    // The pieces join at L* 8, where ft cubed equals kEpsilon. L* 50 takes the cubic one: (66 /
    // 116) cubed is about 0.184, so Y is 18.4.
    return 100.0 * (ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa);
}

double lstarFromY(double y)
{
    const double t = y / 100.0;
    const double f = t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double lstarFromArgb(std::uint32_t argb)
{
    const Vec3 linrgb = linrgbFromArgb(argb);
    return lstarFromY(kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1]
                      + kYFromLinrgb[2] * linrgb[2]);
}

Hct::Hct(std::uint32_t argb)
    : m_argb(argb | 0xFF000000u)
{
    const HueChroma cam = cam16FromArgb(m_argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = lstarFromArgb(m_argb);
}

Hct Hct::fromArgb(std::uint32_t argb)
{
    return Hct(argb);
}

// Hue may be any number of degrees, as it is wrapped to one turn. A tone below 0 ends as black and
// one above 100 as white.
Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solveToArgb(hue, chroma, tone));
}

} // namespace lumarquill::theme
