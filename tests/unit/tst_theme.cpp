// The window's theme: which of light and dark it shows for the person's choice and the desktop's preference, how
// it switches while the window runs, and whether every text stays legible on every surface it is drawn on.
#include "memorysettingsstore.h"

#include "platform/desktopcolorscheme.h"
#include "theme/materialscheme.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <QTest>

using lumarquill::DesktopColorScheme;
using lumarquill::Theme;
using Preference = DesktopColorScheme::Preference;

namespace
{
const QString themeKey = QStringLiteral("theme");

QColor schemeRole(const Theme &theme, bool dark, const QString &name)
{
    const QColor seed = theme.seed();
    for (const auto &role : lumarquill::theme::tonalSpotScheme(seed.rgba(), dark))
        if (QString::fromLatin1(role.name.data(), qsizetype(role.name.size())) == name)
            return QColor::fromRgba(role.argb);
    return {};
}

// A colour the window paints: one of the frame's own or a role of the scheme.
QColor painted(const Theme &theme, const QString &name)
{
    if (name == QStringLiteral("windowBackground"))
        return theme.windowBackground();
    if (name == QStringLiteral("cardBackground"))
        return theme.cardBackground();
    if (name == QStringLiteral("fieldBackground"))
        return theme.fieldBackground();
    return theme.role(name);
}
}

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsChoiceAndDesktop_data();
    void followsChoiceAndDesktop();
    void switchesWhileRunning();
    void textIsLegibleOnWhatItIsDrawnOn_data();
    void textIsLegibleOnWhatItIsDrawnOn();
};

void TestTheme::followsChoiceAndDesktop_data()
{
    QTest::addColumn<QString>("saved"); // null: nothing saved
    QTest::addColumn<Preference>("desktop");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("dark");
    QTest::newRow("nothing saved, the desktop silent") << QString() << Preference::None << QStringLiteral("system") << false;
    QTest::newRow("nothing saved, the desktop dark") << QString() << Preference::Dark << QStringLiteral("system") << true;
    QTest::newRow("nothing saved, the desktop light") << QString() << Preference::Light << QStringLiteral("system") << false;
    QTest::newRow("following, the desktop dark") << QStringLiteral("system") << Preference::Dark << QStringLiteral("system") << true;
    QTest::newRow("dark over a light desktop") << QStringLiteral("dark") << Preference::Light << QStringLiteral("dark") << true;
    QTest::newRow("dark, the desktop silent") << QStringLiteral("dark") << Preference::None << QStringLiteral("dark") << true;
    QTest::newRow("light over a dark desktop") << QStringLiteral("light") << Preference::Dark << QStringLiteral("light") << false;
    QTest::newRow("a value it does not know follows the desktop")
        << QStringLiteral("Dark ") << Preference::Dark << QStringLiteral("system") << true;
}

void TestTheme::followsChoiceAndDesktop()
{
    QFETCH(QString, saved);
    QFETCH(Preference, desktop);
    QFETCH(QString, choice);
    QFETCH(bool, dark);

    MemorySettingsStore settings;
    if (!saved.isNull())
        settings.values.insert(themeKey, saved);
    DesktopColorScheme scheme;
    scheme.setPreference(desktop);
    const Theme theme(Theme::Dependencies { &settings, &scheme });
    QCOMPARE(theme.choice(), choice);
    QCOMPARE(theme.dark(), dark);
    // The colours are the scheme's own for that side, and the frame's follow.
    for (const QString &role :
        { QStringLiteral("primary"), QStringLiteral("surface"), QStringLiteral("onSurface"), QStringLiteral("outline") })
        QCOMPARE(theme.role(role), schemeRole(theme, dark, role));
    QCOMPARE(theme.windowBackground() == schemeRole(theme, true, QStringLiteral("surface")), dark);
    // Reading writes nothing.
    QVERIFY(settings.writes.isEmpty());
}

void TestTheme::switchesWhileRunning()
{
    MemorySettingsStore settings;
    DesktopColorScheme desktop;
    Theme theme(Theme::Dependencies { &settings, &desktop });
    QSignalSpy darkChanged(&theme, &Theme::darkChanged);
    QSignalSpy choiceChanged(&theme, &Theme::choiceChanged);
    QQmlPropertyMap *const light = theme.colors();
    QVERIFY(!theme.dark());

    // The desktop turns dark while the window follows it: one change, and another map of colours.
    desktop.setPreference(Preference::Dark);
    QVERIFY(theme.dark());
    QCOMPARE(darkChanged.count(), 1);
    QVERIFY(theme.colors() != light);
    QCOMPARE(theme.colors()->value(QStringLiteral("surface")).value<QColor>(), schemeRole(theme, true, QStringLiteral("surface")));

    // Light chosen: it holds against the desktop, and is saved.
    QVERIFY(theme.choose(QStringLiteral("light")));
    QVERIFY(!theme.dark());
    QCOMPARE(theme.colors(), light);
    QCOMPARE(theme.choice(), QStringLiteral("light"));
    QCOMPARE(settings.writes, QStringList { QStringLiteral("theme=light") });
    desktop.setPreference(Preference::Light);
    desktop.setPreference(Preference::Dark);
    QCOMPARE(darkChanged.count(), 2);

    // A choice it does not know changes nothing and is not saved.
    QVERIFY(!theme.choose(QStringLiteral("sepia")));
    QCOMPARE(theme.choice(), QStringLiteral("light"));
    QCOMPARE(settings.writes.size(), 1);

    // Back to following: the desktop is dark by now.
    QVERIFY(theme.choose(QStringLiteral("system")));
    QVERIFY(theme.dark());
    QCOMPARE(darkChanged.count(), 3);
    QCOMPARE(choiceChanged.count(), 2);
    QCOMPARE(settings.values.value(themeKey), QStringLiteral("system"));
    // The same choice again is saved again and switches nothing.
    QVERIFY(theme.choose(QStringLiteral("system")));
    QCOMPARE(darkChanged.count(), 3);
    QCOMPARE(choiceChanged.count(), 2);
}

void TestTheme::textIsLegibleOnWhatItIsDrawnOn_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    // Each text colour the window uses, on each surface it is drawn on: titles and contents on cards, the
    // window, fields, dialogs, menus, the drawer and the picker; labels of chips and rows, selected or hovered;
    // links and text buttons; errors; filled buttons; notices and tooltips; selected text.
    const char *const pairs[][2] = {
        { "onSurface", "windowBackground" },
        { "onSurface", "cardBackground" },
        { "onSurface", "fieldBackground" },
        { "onSurface", "surfaceContainerLow" },
        { "onSurface", "surfaceContainer" },
        { "onSurface", "surfaceContainerHigh" },
        { "onSurface", "secondaryContainer" },
        { "onSurfaceVariant", "windowBackground" },
        { "onSurfaceVariant", "cardBackground" },
        { "onSurfaceVariant", "fieldBackground" },
        { "onSurfaceVariant", "surfaceContainerLow" },
        { "onSurfaceVariant", "surfaceContainer" },
        { "onSurfaceVariant", "surfaceContainerHigh" },
        { "onSurfaceVariant", "secondaryContainer" },
        { "primary", "windowBackground" },
        { "primary", "cardBackground" },
        { "primary", "fieldBackground" },
        { "primary", "surfaceContainerLow" },
        { "primary", "surfaceContainerHigh" },
        { "primary", "secondaryContainer" },
        { "error", "windowBackground" },
        { "error", "cardBackground" },
        { "error", "fieldBackground" },
        { "error", "surfaceContainerHigh" },
        { "onPrimary", "primary" },
        { "onSecondaryContainer", "secondaryContainer" },
        { "onPrimaryContainer", "primaryContainer" },
        { "inverseOnSurface", "inverseSurface" },
        { "inversePrimary", "inverseSurface" },
    };
    for (const bool dark : { false, true })
        for (const auto &pair : pairs)
            QTest::addRow("%s on %s, %s", pair[0], pair[1], dark ? "dark" : "light")
                << dark << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
}

void TestTheme::textIsLegibleOnWhatItIsDrawnOn()
{
    QFETCH(bool, dark);
    QFETCH(QString, text);
    QFETCH(QString, background);

    MemorySettingsStore settings;
    settings.values.insert(themeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    DesktopColorScheme desktop;
    const Theme theme(Theme::Dependencies { &settings, &desktop });
    QCOMPARE(theme.dark(), dark);
    const QColor foreground = painted(theme, text);
    const QColor behind = painted(theme, background);
    QVERIFY(foreground.isValid() && behind.isValid());
    // WCAG AA for normal text.
    const double ratio = lumarquill::theme::contrastRatio(foreground.rgba(), behind.rgba());
    QVERIFY2(ratio >= 4.5,
        qPrintable(
            QStringLiteral("%1 (%2) on %3 (%4): %5:1").arg(text, foreground.name(), background, behind.name()).arg(ratio, 0, 'f', 2)));
}

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
