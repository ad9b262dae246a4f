// Where the main window opens: fitted to the screen it opens on, or back where it was last closed.
#include "windowgeometry.h"

#include <QTest>

using namespace lumarquill::windowgeometry;

Q_DECLARE_METATYPE(std::optional<Saved>)

namespace
{
// The window's own wish: 1100×760, at least 640×480.
const QSize preferred(1100, 760);
const QSize minimum(640, 480);

// 1280×800 at 1.5× scaling: 853×533 logical pixels, nothing taken by panels.
const ScreenArea laptop{QStringLiteral("eDP-1"), QRect(0, 0, 853, 533)};
// A 1920×1080 monitor right of it, with a 40-pixel panel at its top.
const ScreenArea monitor{QStringLiteral("HDMI-1"), QRect(853, 40, 1920, 1040)};
}

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void settingsText_data();
    void settingsText();
};

void TestWindowGeometry::placement_data()
{
    QTest::addColumn<QList<ScreenArea>>("screens"); // primary first
    QTest::addColumn<std::optional<Saved>>("saved");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("minimumSize");

    // First start on the scaled laptop: shrunk with room for the frame (767×479), the minimum lowered to what the
    // screen has, centred.
    QTest::newRow("first start, small screen") << QList<ScreenArea>{laptop} << std::optional<Saved>() << QRect(43, 27, 767, 480)
                                               << false << laptop.name << QSize(640, 480);
    QTest::newRow("first start, large screen") << QList<ScreenArea>{monitor, laptop} << std::optional<Saved>()
                                               << QRect(853 + 410, 40 + 140, 1100, 760) << false << monitor.name << minimum;
    // A screen smaller than the minimum: the minimum gives way, the window still fits.
    const ScreenArea tiny{QStringLiteral("tiny"), QRect(0, 0, 600, 400)};
    QTest::newRow("screen below the minimum")
        << QList<ScreenArea>{tiny} << std::optional<Saved>() << QRect(0, 0, 600, 400) << false << tiny.name << QSize(600, 400);

    QTest::newRow("saved on a connected screen")
        << QList<ScreenArea>{laptop, monitor} << std::optional<Saved>(Saved{QRect(1000, 100, 900, 700), false, monitor.name})
        << QRect(1000, 100, 900, 700) << false << monitor.name << minimum;
    QTest::newRow("maximised restored with its normal rectangle")
        << QList<ScreenArea>{laptop, monitor} << std::optional<Saved>(Saved{QRect(1000, 100, 900, 700), true, monitor.name})
        << QRect(1000, 100, 900, 700) << true << monitor.name << minimum;
    // The monitor is unplugged: the window comes to the laptop, shrunk to it and centred.
    QTest::newRow("saved screen gone") << QList<ScreenArea>{laptop} << std::optional<Saved>(Saved{QRect(1000, 100, 900, 700), false, monitor.name})
                                       << QRect(43, 27, 767, 480) << false << laptop.name << QSize(640, 480);
    QTest::newRow("saved screen gone, still maximised")
        << QList<ScreenArea>{laptop} << std::optional<Saved>(Saved{QRect(1000, 100, 700, 500), true, monitor.name})
        << QRect(77, 17, 700, 500) << true << laptop.name << QSize(640, 480);
    // Partly off the right and bottom edges, and partly above the panel: moved the least way inside.
    QTest::newRow("saved partly off the bottom right")
        << QList<ScreenArea>{laptop, monitor} << std::optional<Saved>(Saved{QRect(2500, 900, 800, 600), false, monitor.name})
        << QRect(853 + 1920 - 800, 40 + 1040 - 600, 800, 600) << false << monitor.name << minimum;
    QTest::newRow("saved partly above the top left")
        << QList<ScreenArea>{laptop, monitor} << std::optional<Saved>(Saved{QRect(700, 0, 800, 600), false, monitor.name})
        << QRect(853, 40, 800, 600) << false << monitor.name << minimum;
    // Saved when the screen was larger (scaling went up since): shrunk to it and kept inside.
    QTest::newRow("saved larger than its screen is now")
        << QList<ScreenArea>{laptop} << std::optional<Saved>(Saved{QRect(100, 50, 1100, 760), false, laptop.name}) << QRect(86, 50, 767, 480)
        << false << laptop.name << QSize(640, 480);
    // A saved size below the minimum (an older, smaller minimum) grows to it.
    QTest::newRow("saved below the minimum")
        << QList<ScreenArea>{monitor} << std::optional<Saved>(Saved{QRect(900, 100, 300, 200), false, monitor.name})
        << QRect(900, 100, 640, 480) << false << monitor.name << minimum;
}

void TestWindowGeometry::placement()
{
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(std::optional<Saved>, saved);

    const Placement placement = place(screens, saved, preferred, minimum);
    QTEST(placement.geometry, "geometry");
    QTEST(placement.maximized, "maximized");
    QTEST(placement.screen, "screen");
    QTEST(placement.minimumSize, "minimumSize");

    const auto chosen = std::find_if(screens.cbegin(), screens.cend(), [&](const ScreenArea &s) { return s.name == placement.screen; });
    QVERIFY(chosen != screens.cend());
    QVERIFY2(chosen->available.contains(placement.geometry), "the window runs off its screen");
}

void TestWindowGeometry::settingsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QRect>>("rect");

    QTest::newRow("plain") << QStringLiteral("10,20,800,600") << std::optional<QRect>(QRect(10, 20, 800, 600));
    QTest::newRow("negative position (a screen left of the primary)") << QStringLiteral("-1920,0,800,600")
                                                                      << std::optional<QRect>(QRect(-1920, 0, 800, 600));
    QTest::newRow("three numbers") << QStringLiteral("10,20,800") << std::optional<QRect>();
    QTest::newRow("not numbers") << QStringLiteral("a,b,c,d") << std::optional<QRect>();
    QTest::newRow("zero width") << QStringLiteral("0,0,0,600") << std::optional<QRect>();
    QTest::newRow("negative height") << QStringLiteral("0,0,800,-1") << std::optional<QRect>();
    QTest::newRow("empty") << QString() << std::optional<QRect>();
}

void TestWindowGeometry::settingsText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QRect>, rect);

    QCOMPARE(rectFromText(text), rect);
    if (rect)
        QCOMPARE(toText(*rect), text);
}

QTEST_GUILESS_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
