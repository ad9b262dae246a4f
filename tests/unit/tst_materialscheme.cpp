/*
 * Checks a generator that turns one ARGB seed into a list of named colour roles, and the
 * conversion between ARGB and hue, chroma and tone. Most tests are table-driven: a _data function
 * fills rows, and Qt runs the function of the same name once per row. The anonymous-namespace
 * helpers look up roles by name, measure hue differences and supply the shared seeds. Role colours
 * are judged as hex text, by contrast, or by converting them back through Hct, so what counts is
 * the final ARGB value. The test object keeps no state, so the tests do not depend on their order.
 */
#include "theme/hct.h"
#include "theme/materialscheme.h"

#include <QTest>

#include <cmath>
#include <optional>

using namespace lumarquill::theme;

namespace {

// Returns the colour of the first role with this name, or nullopt when there is none, so that a
// test can report a missing role instead of comparing a made-up colour.
std::optional<std::uint32_t> roleColor(const std::vector<ColorRole> &scheme, std::string_view name)
{
    for (const ColorRole &role : scheme) {
        if (role.name == name) {
            return role.argb;
        }
    }
    return std::nullopt;
}

// Hue is an angle, so the distance is the shorter way round the circle, from 0 to 180 degrees. For
// 350 and 10 the plain difference is 340 and the result is min(340, 20) = 20. The fmod folds
// differences of 360 and more, so a hue past a full turn can be passed in unreduced.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Seeds for the tests that must hold whatever the input colour, from fully saturated ones to a
// grey with equal channels. The names become row tags, so they need to stay distinct.
const std::pair<const char *, quint32> kSeeds[] = {
    {"sky blue", 0xFF35A1FF}, {"pure red", 0xFFFF0000}, {"pure green", 0xFF00FF00}, {"yellow", 0xFFFFEB3B},
    {"deep purple", 0xFF6750A4}, {"dark teal", 0xFF00383C}, {"grey", 0xFF808080},
};

// The column's name and type must match QFETCH(quint32, seed) in the test bodies. Qt looks the
// value up at run time, so the compiler does not notice a mismatch.
void addSeedRows()
{
    QTest::addColumn<quint32>("seed");
    for (const auto &[name, seed] : kSeeds)
        QTest::newRow(name) << seed;
}

// Every seed, in the light and in the dark scheme.
void addSeedAndSchemeRows()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("dark");
    // Seven seeds give fourteen rows. The values are streamed in the order the columns were added,
    // seed before dark.
    for (const auto &[name, seed] : kSeeds) {
        QTest::addRow("%s, light", name) << seed << false;
        QTest::addRow("%s, dark", name) << seed << true;
    }
}

QString roleName(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

// QTest finds the private slots through the meta-object and ties a table to its test by the _data
// suffix. Renaming one of the two without the other leaves the test without the columns that its
// QFETCH calls ask for.
class TestMaterialScheme : public QObject
{
    Q_OBJECT

private slots:
    void matchesReferenceForSkyBlueSeed_data();
    void matchesReferenceForSkyBlueSeed();
    void darkRolesTakeTheirMaterialTones_data();
    void darkRolesTakeTheirMaterialTones();
    void lightAndDarkShareTheirPalettes_data();
    void lightAndDarkShareTheirPalettes();
    void listsEveryRoleOnceInStableOrder();
    void hctRoundTripsSrgbColours_data();
    void hctRoundTripsSrgbColours();
    void hctOfKnownColours_data();
    void hctOfKnownColours();
    void outOfGamutRequestKeepsHueAndTone_data();
    void outOfGamutRequestKeepsHueAndTone();
    void foregroundRolesAreLegibleOnTheirBackgrounds_data();
    void foregroundRolesAreLegibleOnTheirBackgrounds();
    void accentHuesFollowTheSeed_data();
    void accentHuesFollowTheSeed();
    void formatsHex_data();
    void formatsHex();
};

void TestMaterialScheme::matchesReferenceForSkyBlueSeed_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");

    const char *const rows[][2] = {
        {"primary", "#36618E"},
        {"onPrimary", "#FFFFFF"},
        {"primaryContainer", "#D1E4FF"},
        {"onPrimaryContainer", "#194975"},
        {"secondary", "#535F70"},
        {"secondaryContainer", "#D7E3F7"},
        {"tertiary", "#6B5778"},
        {"error", "#BA1A1A"},
        {"surface", "#F8F9FF"},
        {"onSurface", "#191C20"},
        {"surfaceVariant", "#DFE2EB"},
        {"onSurfaceVariant", "#43474E"},
        {"outline", "#73777F"},
        {"outlineVariant", "#C3C7CF"},
        {"surfaceContainerLow", "#F2F3FA"},
        {"surfaceContainerHigh", "#E6E8EE"},
    };
    // The tag is the bare role name, while the dark rows below add a prefix. Roles such as primary
    // occur in both tables and would otherwise share a tag.
    for (const auto &row : rows) {
        QTest::newRow(row[0]) << false << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    // The dark scheme of the same seed, as Material's own generator gives it.
    const char *const darkRows[][2] = {
        {"primary", "#A0CAFD"},
        {"onPrimary", "#003258"},
        {"primaryContainer", "#194975"},
        {"onPrimaryContainer", "#D1E4FF"},
        {"inversePrimary", "#36618E"},
        {"secondary", "#BBC7DB"},
        {"onSecondaryContainer", "#D7E3F7"},
        {"error", "#FFB4AB"},
        {"onError", "#690005"},
        {"errorContainer", "#93000A"},
        {"onErrorContainer", "#FFDAD6"},
        {"surface", "#111418"},
        {"onSurface", "#E1E2E8"},
        {"onSurfaceVariant", "#C3C7CF"},
        {"outline", "#8D9199"},
        {"outlineVariant", "#43474E"},
        {"inverseSurface", "#E1E2E8"},
        {"surfaceBright", "#36393E"},
        {"surfaceContainerLowest", "#0B0E13"},
        {"surfaceContainerLow", "#191C20"},
        {"surfaceContainer", "#1D2024"},
        {"surfaceContainerHigh", "#272A2F"},
        {"surfaceContainerHighest", "#32353A"},
    };
    for (const auto &row : darkRows) {
        QTest::addRow("dark %s", row[0]) << true << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
}

void TestMaterialScheme::matchesReferenceForSkyBlueSeed()
{
    QFETCH(bool, dark);
    QFETCH(QString, role);
    QFETCH(QString, expected);

    // The expected colours belong to this one seed, so changing it means replacing both tables.
    const std::vector<ColorRole> scheme = dark ? darkTonalSpotScheme(0xFF35A1FF) : lightTonalSpotScheme(0xFF35A1FF);
    // The string_view points into this array's buffer, so the array has to outlive the lookup.
    const QByteArray name = role.toLatin1();
    const auto argb = roleColor(scheme, std::string_view(name.constData(), size_t(name.size())));
    QVERIFY2(argb.has_value(), "role missing from scheme");
    QCOMPARE(QString::fromStdString(toHex(*argb)), expected);
    // toHex leaves the alpha byte out, so the comparison above would also pass for a transparent
    // colour. Opacity needs this check of its own.
    QCOMPARE(*argb >> 24, 0xFFu);
}

void TestMaterialScheme::darkRolesTakeTheirMaterialTones_data()
{
    addSeedRows();
}

// The expected tones are the same for each seed, so one table serves all rows. The tone is read by
// converting the finished ARGB value back, which includes the rounding to 8-bit channels in the
// test.
void TestMaterialScheme::darkRolesTakeTheirMaterialTones()
{
    QFETCH(quint32, seed);
    // The dark scheme's tones: accents at 80 with their text at 20, containers at 30 with theirs at 90, the
    // surfaces from 4 to 24.
    const std::pair<std::string_view, double> tones[] = {
        {"primary", 80}, {"onPrimary", 20}, {"primaryContainer", 30}, {"onPrimaryContainer", 90},
        {"inversePrimary", 40}, {"secondary", 80}, {"onSecondary", 20}, {"secondaryContainer", 30},
        {"onSecondaryContainer", 90}, {"tertiary", 80}, {"onTertiary", 20}, {"tertiaryContainer", 30},
        {"onTertiaryContainer", 90}, {"error", 80}, {"onError", 20}, {"errorContainer", 30},
        {"onErrorContainer", 90}, {"background", 6}, {"onBackground", 90}, {"surface", 6}, {"onSurface", 90},
        {"surfaceVariant", 30}, {"onSurfaceVariant", 80}, {"outline", 60}, {"outlineVariant", 30},
        {"shadow", 0}, {"scrim", 0}, {"inverseSurface", 90}, {"inverseOnSurface", 20}, {"surfaceTint", 80},
        {"surfaceDim", 6}, {"surfaceBright", 24}, {"surfaceContainerLowest", 4}, {"surfaceContainerLow", 10},
        {"surfaceContainer", 12}, {"surfaceContainerHigh", 17}, {"surfaceContainerHighest", 22},
    };
    const std::vector<ColorRole> scheme = darkTonalSpotScheme(seed);
    // Together with the lookups below, this makes the table cover the whole scheme: a role added
    // to the generator fails here until its tone is entered.
    QCOMPARE(scheme.size(), std::size(tones));
    for (const auto &[name, tone] : tones) {
        const auto argb = roleColor(scheme, name);
        QVERIFY2(argb, qPrintable(roleName(name)));
        const double actual = Hct::fromArgb(*argb).tone();
        // 8-bit channels put a colour up to half a tone from the one asked for.
        QVERIFY2(std::fabs(actual - tone) < 0.6, qPrintable(QStringLiteral("%1: tone %2").arg(roleName(name)).arg(actual)));
    }
}

void TestMaterialScheme::lightAndDarkShareTheirPalettes_data()
{
    addSeedRows();
}

void TestMaterialScheme::lightAndDarkShareTheirPalettes()
{
    QFETCH(quint32, seed);
    // Roles of one palette at one tone are one colour, whichever scheme they are in: the dark scheme is the light
    // one's palettes, not colours of its own.
    const std::pair<std::string_view, std::string_view> same[] = {
        {"primary", "inversePrimary"}, {"inversePrimary", "primary"}, {"primaryContainer", "onPrimaryContainer"},
        {"onPrimaryContainer", "primaryContainer"}, {"secondaryContainer", "onSecondaryContainer"},
        {"tertiaryContainer", "onTertiaryContainer"}, {"errorContainer", "onErrorContainer"},
        {"onErrorContainer", "errorContainer"}, {"onSurfaceVariant", "outlineVariant"},
        {"outlineVariant", "onSurfaceVariant"}, {"inverseSurface", "surfaceContainerHighest"},
        {"surfaceContainerLow", "onSurface"}, {"inverseOnSurface", "inverseSurface"},
    };
    // The first name of each pair is looked up in the dark scheme, the second in the light one.
    // For the sky blue seed, dark onPrimaryContainer and light primaryContainer are both #D1E4FF.
    // Both schemes must come from the same seed, or their palettes could not be compared.
    const std::vector<ColorRole> dark = darkTonalSpotScheme(seed);
    const std::vector<ColorRole> light = lightTonalSpotScheme(seed);
    for (const auto &[darkRole, lightRole] : same) {
        QCOMPARE(QString::fromStdString(toHex(*roleColor(dark, darkRole))), QString::fromStdString(toHex(*roleColor(light, lightRole))));
    }
    // Both list the same roles in the same order.
    QCOMPARE(dark.size(), light.size());
    // The size check returns on a mismatch, so i is a valid index into light as well.
    for (size_t i = 0; i < dark.size(); ++i)
        QCOMPARE(roleName(dark[i].name), roleName(light[i].name));
}

void TestMaterialScheme::listsEveryRoleOnceInStableOrder()
{
    // A name's position here is part of the contract. Inserting or moving a role shifts those
    // after it, so callers that map by position have to change with this table.
    const std::vector<std::string_view> expected = {
        "primary", "onPrimary", "primaryContainer", "onPrimaryContainer", "inversePrimary",
        "secondary", "onSecondary", "secondaryContainer", "onSecondaryContainer", "tertiary",
        "onTertiary", "tertiaryContainer", "onTertiaryContainer", "error", "onError",
        "errorContainer", "onErrorContainer", "background", "onBackground", "surface", "onSurface",
        "surfaceVariant", "onSurfaceVariant", "outline", "outlineVariant", "shadow", "scrim",
        "inverseSurface", "inverseOnSurface", "surfaceTint", "surfaceDim", "surfaceBright",
        "surfaceContainerLowest", "surfaceContainerLow", "surfaceContainer",
        "surfaceContainerHigh", "surfaceContainerHighest",
    };

    // The order must not depend on the seed: callers map roles by position.
    for (const std::uint32_t seed : {0xFF35A1FFu, 0xFFFF0000u, 0xFF808080u}) {
        // Building the light scheme is enough, because lightAndDarkShareTheirPalettes compares the
        // dark list with it name by name.
        const std::vector<ColorRole> scheme = lightTonalSpotScheme(seed);
        QCOMPARE(scheme.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(QString::fromUtf8(scheme[i].name.data(), qsizetype(scheme[i].name.size())),
                     QString::fromUtf8(expected[i].data(), qsizetype(expected[i].size())));
        }
    }
}

void TestMaterialScheme::hctRoundTripsSrgbColours_data()
{
    // The rows take in corners of the sRGB cube, neutral colours, which have little or no hue to
    // go by, and a near black, where one 8-bit step is a large relative change.
    QTest::addColumn<quint32>("argb");
    QTest::newRow("seed") << quint32(0xFF35A1FF);
    QTest::newRow("red") << quint32(0xFFFF0000);
    QTest::newRow("green") << quint32(0xFF00FF00);
    QTest::newRow("blue") << quint32(0xFF0000FF);
    QTest::newRow("yellow") << quint32(0xFFFFFF00);
    QTest::newRow("error red") << quint32(0xFFBA1A1A);
    QTest::newRow("dark navy") << quint32(0xFF123456);
    QTest::newRow("mid grey") << quint32(0xFF7F7F7F);
    QTest::newRow("near black") << quint32(0xFF010203);
    QTest::newRow("white") << quint32(0xFFFFFFFF);
    QTest::newRow("black") << quint32(0xFF000000);
}

void TestMaterialScheme::hctRoundTripsSrgbColours()
{
    QFETCH(quint32, argb);
    // The three numbers from the first conversion are the only input to the second, so they must
    // be precise enough to find the same colour again. There is no tolerance: red, green and blue
    // must each come back unchanged, even for black and white at the ends of the tone range.
    const Hct hct = Hct::fromArgb(argb);
    const Hct back = Hct::from(hct.hue(), hct.chroma(), hct.tone());
    QCOMPARE(QString::fromStdString(toHex(back.toArgb())), QString::fromStdString(toHex(argb)));
}

void TestMaterialScheme::hctOfKnownColours_data()
{
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    // Published CAM16 / L* values for the sRGB primaries. Hue is meaningless
    // for black, so it is not checked there (negative expected hue).
    QTest::newRow("red") << quint32(0xFFFF0000) << 27.408 << 113.358 << 53.233;
    QTest::newRow("green") << quint32(0xFF00FF00) << 142.140 << 108.410 << 87.737;
    QTest::newRow("blue") << quint32(0xFF0000FF) << 282.788 << 87.231 << 32.303;
    // White is expected to keep a small chroma of 2.869 rather than 0, so unlike black it has a
    // hue to check.
    QTest::newRow("white") << quint32(0xFFFFFFFF) << 209.492 << 2.869 << 100.0;
    QTest::newRow("black") << quint32(0xFF000000) << -1.0 << 0.0 << 0.0;
}

void TestMaterialScheme::hctOfKnownColours()
{
    QFETCH(quint32, argb);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);

    const Hct hct = Hct::fromArgb(argb);
    if (hue >= 0.0) {
        // A plain difference is enough here: the expected hues lie between 27 and 283, far from
        // the wrap at 360.
        QVERIFY2(std::fabs(hct.hue() - hue) < 0.001, qPrintable(QString::number(hct.hue(), 'f', 4)));
    }
    QVERIFY2(std::fabs(hct.chroma() - chroma) < 0.001,
             qPrintable(QString::number(hct.chroma(), 'f', 4)));
    QVERIFY2(std::fabs(hct.tone() - tone) < 0.001, qPrintable(QString::number(hct.tone(), 'f', 4)));
}

void TestMaterialScheme::outOfGamutRequestKeepsHueAndTone_data()
{
    // The rows vary both hue and tone because the highest chroma that sRGB can show depends on
    // both.
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("tone");
    QTest::newRow("blue, light") << 270.0 << 90.0;
    QTest::newRow("yellow, dark") << 100.0 << 20.0;
    QTest::newRow("red, mid") << 27.0 << 50.0;
    QTest::newRow("cyan, mid") << 200.0 << 60.0;
}

void TestMaterialScheme::outOfGamutRequestKeepsHueAndTone()
{
    QFETCH(double, hue);
    QFETCH(double, tone);

    // No sRGB colour has chroma 150: the solver must give up chroma, never
    // hue or tone, and land on the most colourful colour it can.
    const Hct result = Hct::from(hue, 150.0, tone);
    QVERIFY2(std::fabs(result.tone() - tone) < 0.5, qPrintable(QString::number(result.tone())));
    // Going through hueDistance lets a result just across 0 degrees still count as near.
    QVERIFY2(hueDistance(result.hue(), hue) < 2.0, qPrintable(QString::number(result.hue())));
    QVERIFY(result.chroma() < 150.0);

    // Asking for 80 percent of the chroma just reached must give a duller colour: after a result
    // of 50, the request would be 40. A solver that went to the gamut edge for each request would
    // pass the checks above but fail this one.
    const Hct lessColourful = Hct::from(hue, result.chroma() * 0.8, tone);
    QVERIFY(lessColourful.chroma() < result.chroma());
}

void TestMaterialScheme::foregroundRolesAreLegibleOnTheirBackgrounds_data()
{
    addSeedAndSchemeRows();
}

void TestMaterialScheme::foregroundRolesAreLegibleOnTheirBackgrounds()
{
    QFETCH(quint32, seed);
    QFETCH(bool, dark);

    struct Pair
    {
        std::string_view foreground;
        std::string_view background;
        // The bound is inclusive, so a ratio of exactly 4.5 passes for text.
        double minimum;
    };
    // Text roles need 4.5:1 (WCAG AA); outline only has to be visible (3:1).
    const Pair pairs[] = {
        {"onPrimary", "primary", 4.5},
        {"onPrimaryContainer", "primaryContainer", 4.5},
        {"onSecondary", "secondary", 4.5},
        {"onSecondaryContainer", "secondaryContainer", 4.5},
        {"onTertiary", "tertiary", 4.5},
        {"onTertiaryContainer", "tertiaryContainer", 4.5},
        {"onError", "error", 4.5},
        {"onErrorContainer", "errorContainer", 4.5},
        {"onBackground", "background", 4.5},
        {"onSurface", "surfaceContainerHighest", 4.5},
        {"onSurfaceVariant", "surfaceVariant", 4.5},
        {"inverseOnSurface", "inverseSurface", 4.5},
        {"primary", "surface", 4.5},
        {"outline", "surface", 3.0},
    };

    const std::vector<ColorRole> scheme = tonalSpotScheme(seed, dark);
    // The onSurface text is tested on surfaceContainerHighest because, in the dark scheme, that is
    // the container surface nearest to it in tone: 22 against text at 90, where the other
    // containers lie between 4 and 17.
    for (const Pair &pair : pairs) {
        const auto fg = roleColor(scheme, pair.foreground);
        const auto bg = roleColor(scheme, pair.background);
        // Must come before the dereferences below; a role name misspelt in the table stops here.
        QVERIFY(fg && bg);
        const double ratio = contrastRatio(*fg, *bg);
        QVERIFY2(ratio >= pair.minimum,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(QString::fromUtf8(pair.foreground.data(),
                                                       qsizetype(pair.foreground.size())),
                                     QString::fromUtf8(pair.background.data(),
                                                       qsizetype(pair.background.size())))
                                .arg(ratio)));
    }
}

void TestMaterialScheme::accentHuesFollowTheSeed_data()
{
    addSeedRows();
}

void TestMaterialScheme::accentHuesFollowTheSeed()
{
    QFETCH(quint32, seed);
    // Only the hue is taken from the seed. The expected chromas are constants, 36 for primary and
    // 24 for tertiary, so the grey seed has to give accents as colourful as those of pure red.
    const Hct seedHct = Hct::fromArgb(seed);

    const std::vector<ColorRole> scheme = lightTonalSpotScheme(seed);
    const Hct primary = Hct::fromArgb(*roleColor(scheme, "primary"));
    const Hct tertiary = Hct::fromArgb(*roleColor(scheme, "tertiary"));
    const Hct surface = Hct::fromArgb(*roleColor(scheme, "surface"));

    // Tone 40 can hold these chromas for every hue, so only 8-bit rounding
    // separates the result from the request.
    QVERIFY2(hueDistance(primary.hue(), seedHct.hue()) < 1.5, qPrintable(QString::number(primary.hue())));
    QVERIFY2(std::fabs(primary.chroma() - 36.0) < 1.5, qPrintable(QString::number(primary.chroma())));
    // The sum may pass 360. A seed hue of 320 asks for 380, and a tertiary hue of 20 is then 360
    // away, which hueDistance folds to 0.
    QVERIFY2(hueDistance(tertiary.hue(), seedHct.hue() + 60.0) < 1.5,
             qPrintable(QString::number(tertiary.hue())));
    QVERIFY2(std::fabs(tertiary.chroma() - 24.0) < 1.5, qPrintable(QString::number(tertiary.chroma())));
    // Surfaces are tinted, not coloured.
    QVERIFY2(surface.chroma() < 8.0, qPrintable(QString::number(surface.chroma())));
    QVERIFY2(std::fabs(surface.tone() - 98.0) < 0.5, qPrintable(QString::number(surface.tone())));
}

void TestMaterialScheme::formatsHex_data()
{
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<QString>("expected");
    // Without padding, 0x0A0B0C would come out as the five digits A0B0C, which no longer split
    // into three channels.
    QTest::newRow("leading zeros kept") << quint32(0xFF0A0B0C) << QStringLiteral("#0A0B0C");
    QTest::newRow("upper case") << quint32(0xFFABCDEF) << QStringLiteral("#ABCDEF");
    // The top byte 0x12 is missing from the text, so two colours that differ only in alpha format
    // alike.
    QTest::newRow("alpha dropped") << quint32(0x12345678) << QStringLiteral("#345678");
    QTest::newRow("black") << quint32(0xFF000000) << QStringLiteral("#000000");
}

void TestMaterialScheme::formatsHex()
{
    QFETCH(quint32, argb);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(toHex(argb)), expected);
}

// Sets up a QCoreApplication, so the tests need no display. The moc output has to be included
// after the class, because the class is defined in this source file.
QTEST_GUILESS_MAIN(TestMaterialScheme)
#include "tst_materialscheme.moc"
