// The quick picker pastes into the window that had the focus: the real executable in a real X server (Xvfb) with
// the paste chosen in its settings, and a small X client (xpastetarget) that owns the clipboard, has the focus and
// prints the keys and the text it receives. The global shortcut and the query come from outside with xdotool;
// the client must get its paste keys and the prompt, however late it reads it, and once it has, the clipboard
// must hold its own text again, unless that was marked secret or another program copied meanwhile.
// An opening from the library window, after one over the client ended without a choice, must leave it alone;
// and where a window manager gives the focus to a third client once the one the picker was opened over closed,
// that third one gets no paste. Under that window manager, a click into the library window hides the picker,
// from its list or its placeholders' fields, and copies nothing.
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

class TestPickerPaste : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pastesWithTheKeysOfTheWindow_data();
    void pastesWithTheKeysOfTheWindow();
    void anOpeningFromTheLibraryWindowPastesNowhere_data();
    void anOpeningFromTheLibraryWindowPastesNowhere();
    void earlierClipboardComesBackOnlyOnceTaken_data();
    void earlierClipboardComesBackOnlyOnceTaken();
    void aSecondPasteBeforeTheFirstIsReadPastesItsOwnPrompt_data();
    void aSecondPasteBeforeTheFirstIsReadPastesItsOwnPrompt();
    void aWindowClosedMeanwhileLeavesAThirdAlone();
    void aClickIntoTheLibraryWindowHidesIt_data();
    void aClickIntoTheLibraryWindowHidesIt();

private:
    // Starts openbox on the display, a window manager that hands the focus on when a window goes and gives it
    // to a window clicked; false when it cannot run here.
    bool startWindowManager(QProcess &manager);
    QString x11(const QString &program, const QStringList &arguments) { return runXClient(environment(), program, arguments); }
    [[nodiscard]] QString pickerWindow() { return findVisible(QStringLiteral("^Quick picker")); }
    [[nodiscard]] QString findVisible(const QString &name)
    {
        return x11(
            QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name });
    }
    [[nodiscard]] QString focus() { return x11(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") }); }
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] QString clipboardText()
    {
        return x11(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    }
    // Starts the client with the focus and the clipboard, holding earlier.
    void startTarget(QProcess &target, const QStringList &arguments, const QString &earlier);
    // Opens the picker, types the query and presses Enter; what the client heard until then is cleared.
    void chooseInPicker(QProcess &target, QString &heard, const QString &query, bool byCommand);

    XvfbDisplay m_xvfb;
    QString m_display;
    QProcess m_app;
};

QProcessEnvironment TestPickerPaste::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

void TestPickerPaste::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "xclip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("needs Xvfb, xdotool and xclip (scripts/install-deps installs them)");
    }
    m_display = m_xvfb.start();
    QVERIFY2(!m_display.isEmpty(), "could not start Xvfb");

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumarquill");
    QVERIFY(QDir().mkpath(dataFolder));
    QFile seed(dataFolder + QStringLiteral("/prompts.json"));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(
        R"([{"id":"a","title":"翻译","content":"把下面的内容翻译成英文：","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
        R"({"id":"b","title":"Code review","content":"Review this code for bugs","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
        R"({"id":"c","title":"Second thing","content":"Second prompt text","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false},)"
        R"({"id":"d","title":"Placeholder","content":"Shorten {text}","tags":[],"createdAt":"2024-03-05T14:07:09.120","updatedAt":null,"favorite":false}])");
    seed.close();
    // The paste chosen, as the settings row saves it.
    QFile settings(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Lumarquill/Lumarquill.conf"));
    QVERIFY(settings.open(QIODevice::Append));
    settings.write("picker.pasteIntoPreviousWindow=true\n");
    settings.close();

    const QString logPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs/log_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    m_app.setProcessEnvironment(environment());
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    m_app.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {});
    QVERIFY2(m_app.waitForStarted(), qPrintable(m_app.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile log(logPath);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("INFO: Loaded 4 prompts from storage");
        }(),
        60000);
}

void TestPickerPaste::cleanupTestCase()
{
    if (m_app.state() == QProcess::NotRunning)
        return;
    m_app.terminate();
    QVERIFY(m_app.waitForFinished(30000));
    QCOMPARE(m_app.exitCode(), 0);
}

void TestPickerPaste::pastesWithTheKeysOfTheWindow_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("byCommand");

    QTest::newRow("an editor") << QStringLiteral("editor") << QStringLiteral("Editor") << QStringLiteral("review")
                               << QStringLiteral("ctrl+v") << QStringLiteral("Review this code for bugs") << false;
    QTest::newRow("a terminal") << QStringLiteral("gnome-terminal-server") << QStringLiteral("Gnome-terminal")
                                << QStringLiteral("fy") << QStringLiteral("ctrl+shift+v") << QStringLiteral("把下面的内容翻译成英文：") << false;
    QTest::newRow("xterm, from the primary selection") << QStringLiteral("xterm") << QStringLiteral("XTerm") << QStringLiteral("review")
                                                       << QStringLiteral("shift+Insert") << QStringLiteral("Review this code for bugs") << false;
    // As a key of the desktop's own runs it (GNOME's custom shortcuts): the window with the focus is noted as the
    // command arrives.
    QTest::newRow("opened by lumarquill --picker") << QStringLiteral("editor") << QStringLiteral("Editor") << QStringLiteral("review")
                                                   << QStringLiteral("ctrl+v") << QStringLiteral("Review this code for bugs") << true;
}

void TestPickerPaste::startTarget(QProcess &target, const QStringList &arguments, const QString &earlier)
{
    target.setProcessEnvironment(environment());
    target.start(QStringLiteral(LUMARQUILL_PASTE_TARGET), arguments);
    QVERIFY2(target.waitForStarted(), qPrintable(target.errorString()));
    QByteArray heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard += target.readAllStandardOutput()).contains("ready "), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), earlier, 10000);
}

void TestPickerPaste::chooseInPicker(QProcess &target, QString &heard, const QString &query, bool byCommand)
{
    if (byCommand) {
        QProcess command;
        command.setProcessEnvironment(environment());
        command.start(QStringLiteral(LUMARQUILL_EXECUTABLE), {QStringLiteral("--picker")});
        QVERIFY(command.waitForFinished(30000));
        QCOMPARE(command.exitCode(), 0);
    } else {
        x11(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+p")});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                              QStringLiteral("^Quick picker")})
                                  .isEmpty(),
                             20000);
    x11(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), query});
    // Let the list catch up with the query (Enter before it would take the first row of the query's results anyway).
    QTest::qWait(300);
    // What it heard so far (the shortcut's modifiers pressed before the picker came) is not the paste.
    target.readAllStandardOutput();
    heard.clear();
    x11(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
}

void TestPickerPaste::pastesWithTheKeysOfTheWindow()
{
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(QString, query);
    QFETCH(QString, keys);
    QFETCH(QString, prompt);
    QFETCH(bool, byCommand);
    const QString earlier = QStringLiteral("copied earlier in ") + instance;

    QProcess target;
    const auto stopTarget = qScopeGuard([&target] {
        target.kill();
        target.waitForFinished(5000);
    });
    startTarget(target, {instance, windowClass, earlier}, earlier);
    QString heard;
    const auto hear = [&] { return heard += QString::fromUtf8(target.readAllStandardOutput()); };
    chooseInPicker(target, heard, query, byCommand);

    // The window's own paste keys, and the prompt read from the board those keys paste.
    QTRY_VERIFY2_WITH_TIMEOUT(hear().contains(QStringLiteral("pasted ")), qPrintable(heard), 20000);
    QVERIFY2(heard.contains(QStringLiteral("key ") + keys + u'\n'), qPrintable(heard));
    QVERIFY2(heard.contains(QStringLiteral("pasted ") + prompt + u'\n'), qPrintable(heard));
    // Nothing else was typed into it, and its clipboard was only read, never asked to delete its text.
    QVERIFY2(heard.count(QStringLiteral("key ")) == 1, qPrintable(heard));
    QVERIFY2(!heard.contains(QStringLiteral("deleted")), qPrintable(heard));

    // Taken, the prompt gives way to what the program had put on the clipboard.
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), earlier, 10000);
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestPickerPaste::earlierClipboardComesBackOnlyOnceTaken_data()
{
    QTest::addColumn<int>("delayMs"); // how long after its keys the client reads its paste
    QTest::addColumn<bool>("secret"); // the client's clipboard text is marked as a password manager's
    QTest::addColumn<QString>("copiedMeanwhile"); // by another program, between the keys and the read
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("clipboardAfter");

    const QString prompt = QStringLiteral("Review this code for bugs");
    const QString earlier = QStringLiteral("copied earlier");
    // A remote desktop's or a virtual machine's viewer, a busy program.
    QTest::newRow("read after a second and a half") << 1500 << false << QString() << prompt << earlier;
    QTest::newRow("earlier clipboard marked secret") << 0 << true << QString() << prompt << prompt;
    const QString other = QStringLiteral("copied by another program");
    QTest::newRow("another program copies before the read") << 1500 << false << other << other << other;
}

void TestPickerPaste::earlierClipboardComesBackOnlyOnceTaken()
{
    QFETCH(int, delayMs);
    QFETCH(bool, secret);
    QFETCH(QString, copiedMeanwhile);
    QFETCH(QString, pasted);
    QFETCH(QString, clipboardAfter);
    const QString earlier = QStringLiteral("copied earlier");

    QProcess target;
    const auto stopTarget = qScopeGuard([&target] {
        target.kill();
        target.waitForFinished(5000);
    });
    QStringList arguments{QStringLiteral("editor"), QStringLiteral("Editor"), earlier, QStringLiteral("--delay"),
                          QString::number(delayMs)};
    if (secret)
        arguments << QStringLiteral("--secret");
    startTarget(target, arguments, earlier);
    QString heard;
    const auto hear = [&] { return heard += QString::fromUtf8(target.readAllStandardOutput()); };
    chooseInPicker(target, heard, QStringLiteral("review"), false);

    QTRY_VERIFY2_WITH_TIMEOUT(hear().contains(QStringLiteral("key ctrl+v\n")), qPrintable(heard), 20000);
    if (!copiedMeanwhile.isEmpty()) {
        QTemporaryFile copied;
        QVERIFY(copied.open());
        copied.write(copiedMeanwhile.toUtf8());
        copied.close();
        x11(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), copied.fileName()});
    }
    QTRY_VERIFY2_WITH_TIMEOUT(hear().contains(QStringLiteral("pasted ")), qPrintable(heard), 20000);
    QVERIFY2(heard.contains(QStringLiteral("pasted ") + pasted + u'\n'), qPrintable(heard));
    if (clipboardAfter == earlier) {
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), earlier, 10000);
    } else {
        // Longer than a put-back takes once the prompt was read.
        QTest::qWait(1500);
        QCOMPARE(clipboardText(), clipboardAfter);
    }
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestPickerPaste::aSecondPasteBeforeTheFirstIsReadPastesItsOwnPrompt_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");

    QTest::newRow("an editor") << QStringLiteral("editor") << QStringLiteral("Editor");
    QTest::newRow("xterm, from the primary selection") << QStringLiteral("xterm") << QStringLiteral("XTerm");
}

void TestPickerPaste::aSecondPasteBeforeTheFirstIsReadPastesItsOwnPrompt()
{
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    const QString earlier = QStringLiteral("copied earlier");
    const QString selected = QStringLiteral("selected earlier");

    QTemporaryFile selection;
    QVERIFY(selection.open());
    selection.write(selected.toUtf8());
    selection.close();
    x11(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"), selection.fileName() });
    QProcess target;
    const auto stopTarget = qScopeGuard([&target] {
        target.kill();
        target.waitForFinished(5000);
    });
    // Reads each paste long after its keys, as a busy program does: the second comes before the first is read.
    startTarget(target, { instance, windowClass, earlier, QStringLiteral("--delay"), QStringLiteral("4000") }, earlier);
    QString heard;
    const auto hear = [&] { return heard += QString::fromUtf8(target.readAllStandardOutput()); };
    chooseInPicker(target, heard, QStringLiteral("review"), false);
    QString first;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (first += QString::fromUtf8(target.readAllStandardOutput())).contains(QStringLiteral("key ")), qPrintable(first), 20000);
    QVERIFY2(!first.contains(QStringLiteral("pasted ")), "read before the second paste: the client reads too soon for this test");
    chooseInPicker(target, heard, QStringLiteral("second"), false);

    // The reading of the first paste's keys comes after the second paste took the board: it is no taking of the
    // second prompt, which the second reading gets, and never the earlier content.
    QTRY_VERIFY2_WITH_TIMEOUT(
        QString(first + hear()).contains(QStringLiteral("pasted Second prompt text\n")), qPrintable(first + heard), 30000);
    const QString all = QString(first + heard);
    QVERIFY2(!all.contains(QStringLiteral("pasted ") + earlier), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("pasted ") + selected), qPrintable(all));
    // Then both boards hold again what they held before the first paste.
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), earlier, 10000);
    QCOMPARE(x11(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary") }), selected);
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestPickerPaste::anOpeningFromTheLibraryWindowPastesNowhere_data()
{
    QTest::addColumn<bool>("byCommand");
    QTest::addColumn<bool>("byEscape");

    QTest::newRow("shortcut, then a click into the other window") << false << false;
    QTest::newRow("shortcut, then Escape") << false << true;
    QTest::newRow("lumarquill --picker, then a click into the other window") << true << false;
}

void TestPickerPaste::anOpeningFromTheLibraryWindowPastesNowhere()
{
    QFETCH(bool, byCommand);
    QFETCH(bool, byEscape);
    const QString earlier = QStringLiteral("copied earlier in the editor");

    QProcess target;
    const auto stopTarget = qScopeGuard([&target] {
        target.kill();
        target.waitForFinished(5000);
    });
    target.setProcessEnvironment(environment());
    target.start(QStringLiteral(LUMARQUILL_PASTE_TARGET), { QStringLiteral("editor"), QStringLiteral("Editor"), earlier });
    QVERIFY2(target.waitForStarted(), qPrintable(target.errorString()));
    QString heard;
    const auto hear = [&] { return heard += QString::fromUtf8(target.readAllStandardOutput()); };
    QTRY_VERIFY_WITH_TIMEOUT(hear().contains(QStringLiteral("ready ")), 20000);
    // Printed in hex; xdotool names windows in decimal.
    const QString targetWindow
        = QString::number(heard.section(QStringLiteral("ready "), 1).section(u'\n', 0, 0).trimmed().toULong(nullptr, 16));
    QTRY_COMPARE_WITH_TIMEOUT(focus(), targetWindow, 10000);

    // Opened over the other program, and left without a choice.
    if (byCommand) {
        QProcess command;
        command.setProcessEnvironment(environment());
        command.start(QStringLiteral(LUMARQUILL_EXECUTABLE), { QStringLiteral("--picker") });
        QVERIFY(command.waitForFinished(30000));
        QCOMPARE(command.exitCode(), 0);
    } else {
        x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+alt+p") });
    }
    QTRY_VERIFY_WITH_TIMEOUT(!pickerWindow().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), pickerWindow(), 10000);
    if (byEscape)
        x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Escape") });
    else
        x11(QStringLiteral("xdotool"), { QStringLiteral("windowfocus"), QStringLiteral("--sync"), targetWindow });
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow().isEmpty(), 10000);

    // Then from the library window with Ctrl+K, and Enter.
    const QString library = findVisible(QStringLiteral("^Lumarquill$")).section(u'\n', 0, 0);
    QVERIFY(!library.isEmpty());
    x11(QStringLiteral("xdotool"), { QStringLiteral("windowfocus"), QStringLiteral("--sync"), library });
    QTRY_COMPARE_WITH_TIMEOUT(focus(), library, 10000);
    x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+k") });
    QTRY_VERIFY_WITH_TIMEOUT(!pickerWindow().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), pickerWindow(), 10000);
    x11(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("review") });
    QTest::qWait(300);
    hear();
    heard.clear();
    x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });

    // A copy: the prompt on the clipboard, the focus back in the library window, and no keys in the other one.
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        x11(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") }),
        QStringLiteral("Review this code for bugs"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), library, 10000);
    // Long enough for a paste to have come and its put-back with it.
    QTest::qWait(1500);
    QCOMPARE(focus(), library);
    QVERIFY2(!hear().contains(QStringLiteral("key ")), qPrintable(heard));
    QCOMPARE(x11(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") }),
        QStringLiteral("Review this code for bugs"));
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestPickerPaste::aWindowClosedMeanwhileLeavesAThirdAlone()
{
    // A window manager, which hands the focus on when a window goes; stopped with this test.
    QProcess manager;
    const auto stopManager = qScopeGuard([&manager] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    if (!startWindowManager(manager))
        return;

    const auto start = [this](QProcess &client, const QString &instance) {
        client.setProcessEnvironment(environment());
        client.start(QStringLiteral(LUMARQUILL_PASTE_TARGET),
            { instance, QStringLiteral("Editor"), QStringLiteral("copied earlier in ") + instance });
        return client.waitForStarted();
    };
    QProcess third;
    QProcess openedOver;
    const auto stopClients = qScopeGuard([&] {
        for (QProcess *client : { &third, &openedOver }) {
            client->kill();
            client->waitForFinished(5000);
        }
    });
    QVERIFY(start(third, QStringLiteral("third")));
    QString heard;
    const auto hear = [&] { return heard += QString::fromUtf8(third.readAllStandardOutput()); };
    QTRY_VERIFY_WITH_TIMEOUT(hear().contains(QStringLiteral("ready ")), 20000);
    // Printed in hex; xdotool names windows in decimal.
    const auto windowOf = [](const QString &printed) {
        return QString::number(printed.section(QStringLiteral("ready "), 1).section(u'\n', 0, 0).trimmed().toULong(nullptr, 16));
    };
    // The person was in it last before the editor: where the window manager sends the focus once the editor goes.
    const auto focusOn = [this](const QString &window) {
        x11(QStringLiteral("xdotool"), { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
        return focus() == window;
    };
    QTRY_VERIFY_WITH_TIMEOUT(focusOn(windowOf(heard)), 10000);
    QVERIFY(start(openedOver, QStringLiteral("editor")));
    QString ready;
    QTRY_VERIFY_WITH_TIMEOUT((ready += QString::fromUtf8(openedOver.readAllStandardOutput())).contains(QStringLiteral("ready ")), 20000);
    const QString editor = windowOf(ready);
    QTRY_VERIFY_WITH_TIMEOUT(focusOn(editor), 10000);

    x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+alt+p") });
    QTRY_VERIFY_WITH_TIMEOUT(!pickerWindow().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), pickerWindow(), 10000);
    // The window it was opened over closes while the picker shows.
    openedOver.kill();
    QVERIFY(openedOver.waitForFinished(5000));
    x11(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("review") });
    QTest::qWait(300);
    hear();
    heard.clear();
    x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });

    // A copy: the prompt stays on the clipboard, and the window that has the focus now got no keys.
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        x11(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") }),
        QStringLiteral("Review this code for bugs"), 10000);
    // Long enough for a paste to have come and its put-back with it.
    QTest::qWait(1500);
    QVERIFY2(!hear().contains(QStringLiteral("key ")), qPrintable(heard));
    QCOMPARE(x11(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") }),
        QStringLiteral("Review this code for bugs"));
    QCOMPARE(m_app.state(), QProcess::Running);
}

bool TestPickerPaste::startWindowManager(QProcess &manager)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        QTest::qSkip("needs openbox (scripts/install-deps installs it)", __FILE__, __LINE__);
        return false;
    }
    manager.setProcessEnvironment(environment());
    manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!manager.waitForStarted()) {
        QTest::qFail(qPrintable(manager.errorString()), __FILE__, __LINE__);
        return false;
    }
    // Running once it has named itself on the root window.
    const auto named = [this] {
        return x11(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
            .contains(QStringLiteral("window id"));
    };
    if (!QTest::qWaitFor(named, 20000)) {
        QTest::qFail("openbox did not start", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void TestPickerPaste::aClickIntoTheLibraryWindowHidesIt_data()
{
    QTest::addColumn<QString>("query"); // "placeholder" has one: Enter goes on to its field
    QTest::addColumn<bool>("fields");

    QTest::newRow("from the list") << QStringLiteral("review") << false;
    QTest::newRow("from the placeholders' fields") << QStringLiteral("placeholder") << true;
}

void TestPickerPaste::aClickIntoTheLibraryWindowHidesIt()
{
    QFETCH(QString, query);
    QFETCH(bool, fields);
    QProcess manager;
    const auto stopManager = qScopeGuard([&manager] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    if (!startWindowManager(manager))
        return;
    QTemporaryFile marker;
    QVERIFY(marker.open());
    marker.write("held before the picker");
    marker.close();
    x11(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), marker.fileName() });
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QStringLiteral("held before the picker"), 10000);
    const QString library = findVisible(QStringLiteral("^Lumarquill$")).section(u'\n', 0, 0);
    QVERIFY(!library.isEmpty());
    x11(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), library });
    QTRY_COMPARE_WITH_TIMEOUT(focus(), library, 10000);

    x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+k") });
    QTRY_VERIFY_WITH_TIMEOUT(!pickerWindow().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), pickerWindow(), 10000);
    x11(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), query });
    if (fields) {
        QTest::qWait(300);
        x11(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
        // The variable step is the picker's own: it stays, with the focus.
        QTest::qWait(500);
        QCOMPARE(focus(), pickerWindow());
    }

    // A click into an empty part of the library window, left of the picker, which is centred on the screen.
    const QString picker = pickerWindow();
    x11(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), library, QStringLiteral("30"), QStringLiteral("300") });
    x11(QStringLiteral("xdotool"), { QStringLiteral("click"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(focus(), library, 10000);
    QVERIFY(focus() != picker);
    // Nothing was copied.
    QCOMPARE(clipboardText(), QStringLiteral("held before the picker"));
    QCOMPARE(m_app.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestPickerPaste)
#include "tst_pickerpaste.moc"
