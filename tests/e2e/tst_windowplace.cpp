// Starts the real executable (offscreen) with saved window settings, ends it the way a session manager would,
// and reads back where the window stood: fitted to the screen, or put back as it was.
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

// Runs the built application as a child process against a settings file prepared for each data
// row, and judges it by what the file holds once the process has ended. The log file tells when
// the window is up, and terminate() then asks the application to close. Test and child share
// nothing but files, so the order counts: the settings are on disk before the start and are read
// again after the exit. Both must find the same configuration and documents folders and the same
// screen name.
class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void windowIsFittedAndRemembered_data();
    void windowIsFittedAndRemembered();
};

void TestWindowPlace::windowIsFittedAndRemembered_data()
{
    QTest::addColumn<QString>("savedGeometry"); // empty: nothing saved
    QTest::addColumn<QString>("savedScreen"); // "<this>" stands for the screen the test sees
    QTest::addColumn<bool>("savedMaximized");
    QTest::addColumn<QString>("geometryAfter"); // empty: only checked to lie on the screen
    QTest::addColumn<bool>("maximizedAfter");

    QTest::newRow("first start") << QString() << QString() << false << QString() << false;
    QTest::newRow("saved on this screen comes back") << QStringLiteral("20,30,700,500") << QStringLiteral("<this>") << false
                                                     << QStringLiteral("20,30,700,500") << false;
    QTest::newRow("maximised comes back maximised") << QStringLiteral("20,30,700,500") << QStringLiteral("<this>") << true
                                                    << QStringLiteral("20,30,700,500") << true;
    QTest::newRow("saved far off on a screen that is gone")
        << QStringLiteral("5000,4000,3000,2000") << QStringLiteral("HDMI-9") << false << QString() << false;
    // Saved as maximised yet expected back as not maximised: a geometry that cannot be read takes
    // the maximised state down with it.
    QTest::newRow("unreadable saved geometry") << QStringLiteral("wide") << QStringLiteral("<this>") << true << QString() << false;
}

void TestWindowPlace::windowIsFittedAndRemembered()
{
    QFETCH(QString, savedGeometry);
    QFETCH(QString, savedScreen);
    QFETCH(bool, savedMaximized);
    QFETCH(QString, geometryAfter);
    QFETCH(bool, maximizedAfter);

    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QString settingsPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumarquill/Lumarquill.conf");
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        // An earlier row or run may have left its values in this file; without the removal "first
        // start" would not be one.
        settings.remove(QStringLiteral("window.geometry"));
        settings.remove(QStringLiteral("window.screen"));
        settings.remove(QStringLiteral("window.maximized"));
        if (!savedGeometry.isEmpty()) {
            // QSettings quotes a text with commas in an INI file, so "20,30,700,500" comes back as
            // one string and not as a list.
            settings.setValue(QStringLiteral("window.geometry"), savedGeometry);
            settings.setValue(QStringLiteral("window.screen"), savedScreen == u"<this>" ? screen->name() : savedScreen);
            settings.setValue(QStringLiteral("window.maximized"), savedMaximized ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }
    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    // A line from an earlier start today would end the wait below at once, before this process has
    // a window.
    QFile::remove(logPath);
    auto logText = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    // Ends early when the process dies, so a failed start is reported by the next line with the
    // program's output and not after a full minute.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Navigated to /")) || app.state() != QProcess::Running, 60000);
    QVERIFY2(app.state() == QProcess::Running, app.readAll().constData());
    app.terminate();
    QVERIFY(app.waitForFinished(30000));
    QVERIFY2(app.exitCode() == 0, app.readAll().constData());

    const QSettings settings(settingsPath, QSettings::IniFormat);
    const QString geometry = settings.value(QStringLiteral("window.geometry")).toString();
    QCOMPARE(settings.value(QStringLiteral("window.screen")).toString(), screen->name());
    QCOMPARE(settings.value(QStringLiteral("window.maximized")).toString(), maximizedAfter ? QStringLiteral("true") : QStringLiteral("false"));
    if (!geometryAfter.isEmpty())
        QCOMPARE(geometry, geometryAfter);
    const QStringList numbers = geometry.split(u',');
    QCOMPARE(numbers.size(), 4);
    const QRect rect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    // Holds for the maximised row as well: its saved geometry stays 20,30,700,500, the place the
    // window returns to, not the size of the maximised window.
    QVERIFY2(screen->availableGeometry().contains(rect), qPrintable(geometry));
}

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
