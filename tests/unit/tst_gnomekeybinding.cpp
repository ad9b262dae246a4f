// GNOME's custom keyboard shortcuts written with the gsettings command into a throw-away store: GSettings' keyfile
// back end in a temporary configuration folder, with the schemas Debian installs (gsettings-desktop-schemas,
// gnome-settings-daemon-common). What the store holds is read back with gsettings, as GNOME would read it.
#include "platform/desktop/gnomeaccelerator.h"
#include "platform/desktop/desktopshortcut.h"
#include "platform/desktop/gnomekeybinding.h"
#include "platform/processlauncher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using lumarquill::DesktopKeybinding;
using lumarquill::GnomeKeybinding;
namespace gnomeaccelerator = lumarquill::gnomeaccelerator;

namespace
{
// Latin-1 conversion is enough here because schema names and dconf paths are plain ASCII; the
// QString copies spare each gsettings call the same conversion.
const QString mediaKeys = QString::fromLatin1(GnomeKeybinding::mediaKeysSchema);
const QString ourPath = QString::fromLatin1(GnomeKeybinding::ourPath);
const QString terminalPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
// The program path holds a space and brings its own single quotes, so the value has to survive two
// layers of quoting: the shell-like one inside the command, and the GVariant one around it in the
// store.
const QString command = QStringLiteral("'/opt/Lumarquill Apps/lumarquill' --picker");

// The schema for one custom shortcut is relocatable: it has no fixed path, so gsettings has to be
// told which entry is meant, in the form SCHEMA:PATH.
QString customAt(const QString &path)
{
    return QString::fromLatin1(GnomeKeybinding::customSchema) + u':' + path;
}

// gsettings run to its end; what it printed, trimmed.
QString gsettings(const QStringList &arguments)
{
    // The child takes this process's environment when it starts, so the variables set with qputenv
    // in initTestCase() and init() decide which store it works on.
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    // A program that cannot start also ends up here, since waitForFinished() then returns false.
    // The failure comes back as text, so a caller that compares with the expected output shows the
    // error message in its own report.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QStringLiteral("gsettings failed: ") + QString::fromUtf8(process.readAllStandardError());
    // A successful "gsettings set" prints nothing, which is why init() compares its calls with an
    // empty string.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
}

// Each test starts from the store that init() prepares, lets GnomeKeybinding act on it, and then
// checks the result through a separate gsettings process, not through the class under test alone.
// Coroutine results are awaited with QCoro::waitFor, so a write has ended before the store is read
// back.
class TestGnomeKeybinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void acceleratorForms_data();
    void acceleratorForms();
    void addRewriteAndRemoveLeaveTheOthers();
    void combinationGnomeUsesIsRefused_data();
    void combinationGnomeUsesIsRefused();
    void unreachableStoreFails();
    void commandNamesTheProgramAsTheCommandLineFindsIt_data();
    void commandNamesTheProgramAsTheCommandLineFindsIt();

private:
    // Replaced before each test; letting go of the old QTemporaryDir deletes its folder and the
    // settings in it.
    std::unique_ptr<QTemporaryDir> m_store;
    // Passed to each GnomeKeybinding; as a member it outlives those local objects.
    lumarquill::QProcessLauncher m_launcher;
};

void TestGnomeKeybinding::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, so the ones below can take
    // gsettings for granted.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        QSKIP("needs gsettings (scripts/install-deps installs it)");
    // Has to be set before the first gsettings call: without it the command would use the
    // session's default back end, and the tests would write into the real desktop settings.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // The output is compared line by line, so a longer schema name that merely begins with this
    // one does not count. Listing schemas reads no settings, so it can run before init() has made
    // a store.
    if (!gsettings({QStringLiteral("list-schemas")}).split(u'\n').contains(mediaKeys))
        QSKIP("needs GNOME's media-keys schema (gnome-settings-daemon-common; scripts/install-deps installs it)");
}

void TestGnomeKeybinding::init()
{
    // A store of its own for every test: the keyfile lives under $XDG_CONFIG_HOME/glib-2.0/settings.
    m_store = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_store->path()));
    // Someone's own shortcut, there before ours.
    QCOMPARE(gsettings({QStringLiteral("set"), customAt(terminalPath), QStringLiteral("name"), QStringLiteral("'Terminal'")}), QString());
    QCOMPARE(gsettings({QStringLiteral("set"), customAt(terminalPath), QStringLiteral("command"), QStringLiteral("'x-terminal-emulator'")}),
             QString());
    // The inner quotes make the value a GVariant string. This combination is the one the "Meta+T"
    // row of the refusal test runs into.
    QCOMPARE(gsettings({QStringLiteral("set"), customAt(terminalPath), QStringLiteral("binding"), QStringLiteral("'<Super>t'")}), QString());
    // An entry counts for GNOME once its path is in this list; the value is an array literal with
    // the one path, quoted by literal().
    QCOMPARE(gsettings({QStringLiteral("set"), mediaKeys, QStringLiteral("custom-keybindings"), u'[' + gnomeaccelerator::literal(terminalPath) + u']'}),
             QString());
}

void TestGnomeKeybinding::acceleratorForms_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("accelerator"); // empty: GNOME cannot write it

    QTest::newRow("letter") << QStringLiteral("Ctrl+Alt+P") << QStringLiteral("<Control><Alt>p");
    // Qt's Meta is the logo key, GNOME's Super.
    QTest::newRow("logo key") << QStringLiteral("Meta+F1") << QStringLiteral("<Super>F1");
    QTest::newRow("named key") << QStringLiteral("Ctrl+Shift+Space") << QStringLiteral("<Control><Shift>space");
    QTest::newRow("punctuation") << QStringLiteral("Ctrl+Alt+/") << QStringLiteral("<Control><Alt>slash");
    QTest::newRow("digit") << QStringLiteral("Ctrl+Alt+5") << QStringLiteral("<Control><Alt>5");
    // The escape is the letter Ö, for which fromPortable() is expected to give no value.
    QTest::newRow("key without an X name here") << QStringLiteral("Ctrl+Alt+\u00D6") << QString();
}

void TestGnomeKeybinding::acceleratorForms()
{
    QFETCH(QString, sequence);
    QFETCH(QString, accelerator);
    // value_or() turns "no value" into the empty string that the data rows use for it.
    QCOMPARE(gnomeaccelerator::fromPortable(sequence).value_or(QString()), accelerator);
    // However GNOME spells the same keys, they compare equal.
    if (accelerator == QStringLiteral("<Control><Alt>p")) {
        // Modifier order, letter case and the aliases Primary, Ctrl and Mod1 must all vanish in
        // the canonical form.
        for (const QString &spelling : {QStringLiteral("<Primary><Alt>P"), QStringLiteral("<Alt><Ctrl>p"), QStringLiteral("<Control><Mod1>p")})
            QCOMPARE(gnomeaccelerator::canonical(spelling), gnomeaccelerator::canonical(accelerator));
        // The counter-check: a canonical() that made everything equal would pass the loop above,
        // but not this.
        QVERIFY(gnomeaccelerator::canonical(QStringLiteral("<Control><Shift>p")) != gnomeaccelerator::canonical(accelerator));
    }
}

void TestGnomeKeybinding::addRewriteAndRemoveLeaveTheOthers()
{
    GnomeKeybinding gnome(m_launcher);
    // Nothing of ours is in the list yet, so the entry must be reported as absent although its
    // path can be read.
    QCOMPARE(QCoro::waitFor(gnome.state(QStringLiteral("Ctrl+Alt+P"), command)).present, false);

    DesktopKeybinding::Answer answer = QCoro::waitFor(gnome.set(QStringLiteral("Ctrl+Alt+P"), command));
    QCOMPARE(answer.result, DesktopKeybinding::Result::Done);
    // Ours is appended after the existing path, so the order of the others is kept.
    QCOMPARE(gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")}),
             QStringLiteral("['%1', '%2']").arg(terminalPath, ourPath));
    QCOMPARE(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("binding")}), QStringLiteral("'<Control><Alt>p'"));
    // The command contains single quotes, so gsettings prints it in a different quoting from the
    // plain values; strings() undoes that, and the comparison is on the text itself.
    QCOMPARE(gnomeaccelerator::strings(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("command")}).toUtf8()),
             QStringList{command});
    QCOMPARE(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("name")}), QStringLiteral("'Lumarquill quick picker'"));
    DesktopKeybinding::State state = QCoro::waitFor(gnome.state(QStringLiteral("Ctrl+Alt+P"), command));
    QVERIFY(state.available && state.present && state.matches);

    // Changed: the same entry, rewritten; listed once.
    answer = QCoro::waitFor(gnome.set(QStringLiteral("Ctrl+Alt+O"), command));
    QCOMPARE(answer.result, DesktopKeybinding::Result::Done);
    QCOMPARE(gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")}),
             QStringLiteral("['%1', '%2']").arg(terminalPath, ourPath));
    QCOMPARE(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("binding")}), QStringLiteral("'<Control><Alt>o'"));
    // Asked about P while the store holds O: the entry is there, but does not match.
    state = QCoro::waitFor(gnome.state(QStringLiteral("Ctrl+Alt+P"), command));
    QVERIFY(state.present && !state.matches);

    // Removed: the list is as it was before ours, our entry empty again.
    answer = QCoro::waitFor(gnome.remove());
    QCOMPARE(answer.result, DesktopKeybinding::Result::Done);
    QCOMPARE(gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")}), QStringLiteral("['%1']").arg(terminalPath));
    QCOMPARE(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("binding")}), QStringLiteral("''"));
    QCOMPARE(QCoro::waitFor(gnome.state(QStringLiteral("Ctrl+Alt+O"), command)).present, false);
    // Removing what is already gone is a success, not an error.
    QCOMPARE(QCoro::waitFor(gnome.remove()).result, DesktopKeybinding::Result::Done);
    // Someone's own shortcut never changed.
    QCOMPARE(gsettings({QStringLiteral("list-recursively"), customAt(terminalPath)}).split(u'\n'),
             (QStringList{QStringLiteral("%1 binding '<Super>t'").arg(QString::fromLatin1(GnomeKeybinding::customSchema)),
                          QStringLiteral("%1 command 'x-terminal-emulator'").arg(QString::fromLatin1(GnomeKeybinding::customSchema)),
                          QStringLiteral("%1 name 'Terminal'").arg(QString::fromLatin1(GnomeKeybinding::customSchema))}));
}

void TestGnomeKeybinding::combinationGnomeUsesIsRefused_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<DesktopKeybinding::Result>("result");
    QTest::addColumn<QString>("user");

    QTest::newRow("another custom shortcut") << QStringLiteral("Meta+T") << DesktopKeybinding::Result::InUse << QStringLiteral("Terminal");
    // The fresh store sets no window manager key, so this clash comes from the schema's default
    // value. The user named is then the settings key, where a custom shortcut gives its own name.
    QTest::newRow("window manager key") << QStringLiteral("Alt+F4") << DesktopKeybinding::Result::InUse << QStringLiteral("close");
    // The search must look at the whole list of a key, not just at its first accelerator.
    QTest::newRow("media key, second of its list") << QStringLiteral("Meta+F1") << DesktopKeybinding::Result::InUse << QStringLiteral("help");
    QTest::newRow("not expressible") << QStringLiteral("Ctrl+Alt+\u00D6") << DesktopKeybinding::Result::Unexpressible << QString();
}

void TestGnomeKeybinding::combinationGnomeUsesIsRefused()
{
    QFETCH(QString, sequence);
    QFETCH(DesktopKeybinding::Result, result);
    QFETCH(QString, user);

    GnomeKeybinding gnome(m_launcher);
    // Taken before the attempt, so the check below holds whatever init() has put in the list.
    const QString listBefore = gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")});
    const DesktopKeybinding::Answer answer = QCoro::waitFor(gnome.set(sequence, command));
    QCOMPARE(answer.result, result);
    QCOMPARE(answer.detail, user);
    // Nothing was written.
    QCOMPARE(gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")}), listBefore);
    // An unset binding reads as the schema's default, the empty string; anything else would mean a
    // half-written entry.
    QCOMPARE(gsettings({QStringLiteral("get"), customAt(ourPath), QStringLiteral("binding")}), QStringLiteral("''"));
}

void TestGnomeKeybinding::unreachableStoreFails()
{
    // The second argument replaces the program to run; init() has still filled the store with the
    // real gsettings.
    GnomeKeybinding gnome(m_launcher, QStringLiteral("no-such-gsettings-program"));
    // "Not available" is kept apart from "not present": here nothing can be said about the
    // shortcut at all.
    QCOMPARE(QCoro::waitFor(gnome.state(QStringLiteral("Ctrl+Alt+P"), command)).available, false);
    const DesktopKeybinding::Answer answer = QCoro::waitFor(gnome.set(QStringLiteral("Ctrl+Alt+P"), command));
    QCOMPARE(answer.result, DesktopKeybinding::Result::Failed);
    // The wording is left open; the test just asks that there is some explanation.
    QVERIFY(!answer.detail.isEmpty());
}

void TestGnomeKeybinding::commandNamesTheProgramAsTheCommandLineFindsIt_data()
{
    QTest::addColumn<QString>("linked"); // what the lumarquill on PATH is a link to
    QTest::addColumn<bool>("viaPath");
    QTest::newRow("a link to this program") << QCoreApplication::applicationFilePath() << true;
    // Any executable other than this one would do; gsettings is known to exist, as initTestCase()
    // skips otherwise.
    QTest::newRow("another program") << QStandardPaths::findExecutable(QStringLiteral("gsettings")) << false;
}

// An update puts a new version's folder in place and removes the old one; a link on PATH follows it.
void TestGnomeKeybinding::commandNamesTheProgramAsTheCommandLineFindsIt()
{
    QFETCH(QString, linked);
    QFETCH(bool, viaPath);
    // The spaces in the folder's name force the quoting; the X's are replaced by random
    // characters.
    QTemporaryDir bin(QDir::tempPath() + QStringLiteral("/bin with space-XXXXXX"));
    QVERIFY(QFile::link(linked, bin.filePath(QStringLiteral("lumarquill"))));
    const QByteArray path = qgetenv("PATH");
    // Put in front, so that this link is found before a lumarquill installed elsewhere on PATH.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const QString command = lumarquill::pickerCommand();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the changed PATH behind.
    qputenv("PATH", path);
    // Quoted for GNOME, which splits the command as a shell would.
    const QString program = viaPath ? bin.filePath(QStringLiteral("lumarquill")) : QCoreApplication::applicationFilePath();
    // With the link the result looks like '/tmp/bin with space-aB3xYz/lumarquill' --picker: the
    // quotes enclose the program alone, not its argument. In the other row they are expected just
    // when the path of this test program has a space.
    QCOMPARE(command, (program.contains(u' ') ? u'\'' + program + u'\'' : program) + QStringLiteral(" --picker"));
}

// A QCoreApplication without a GUI is enough: it needs no display, and gives QCoro::waitFor the
// event loop it depends on.
QTEST_GUILESS_MAIN(TestGnomeKeybinding)
#include "tst_gnomekeybinding.moc"
