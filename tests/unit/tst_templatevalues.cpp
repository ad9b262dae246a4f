// The values typed into templates, kept in template-values.json beside usage.json: newest first, each once, at
// most five per name and a bounded number of names; they survive a restart; a damaged or huge file is kept
// aside and ignored; the file is private; the switch stops keeping and offering them; Forget erases them.
#include "filemode.h"
#include "memorysettingsstore.h"
#include "picker/templatevalues.h"
#include "services/logservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;
using namespace lumarquill::picker;
using namespace Qt::StringLiterals;

namespace
{
// One fill: the names of a content and the value typed for each.
struct Fill {
    // The two lists run in parallel: values[i] was typed for names[i]. Both go to remember() as
    // they are, so a row must give them the same length.
    QStringList names;
    QStringList values;
};
}
// Lets the "fills" column pass through QVariant in addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stay at global scope, below the unnamed namespace.
Q_DECLARE_METATYPE(QList<Fill>)

class TestTemplateValues : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function, and around every row of a
    // data-driven one, so no row sees the files or settings of another.
    void init();
    void cleanup();

    void valuesComeBackNewestFirstEachOnce_data();
    void valuesComeBackNewestFirstEachOnce();
    void theNamesUsedLeastLatelyGoFirstBeyondTheCap();
    void aDamagedOrHugeFileIsKeptAsideAndIgnored_data();
    void aDamagedOrHugeFileIsKeptAsideAndIgnored();
    void aFileBeyondTheCapsIsCutToThem();
    void theFileIsPrivate();
    void switchedOffNothingIsKeptOrOffered();
    void forgetErasesTheFileAndItsKeptCopies();
    void valuesKeptWhileTheFileIsReadComeOnTop();
    void forgetWhileTheFileIsReadDropsWhatItHolds();

private:
    [[nodiscard]] QString path() const { return m_dir->filePath(u"template-values.json"_s); }
    [[nodiscard]] std::unique_ptr<TemplateValues> makeStore(qint64 maxFileSize = TemplateValues::defaultMaxFileSize);
    static void loadNow(TemplateValues &values);
    [[nodiscard]] QStringList keptAside() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogService> m_log;
    MemorySettingsStore m_settings;
};

// The directory comes first because path() and keptAside() read m_dir.
void TestTemplateValues::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log = std::make_unique<LogService>(
        LogService::Dependencies { [] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); } });
    // Clears the stored switch as well. Without this, the "false" written by the switched-off test
    // would leave later stores disabled.
    m_settings = {};
}

void TestTemplateValues::cleanup()
{
    // Stores hold a bare pointer to this log, so they must be gone by now. They are, because each
    // is a local of its test function.
    m_log.reset();
    m_dir.reset();
}

// Every store of a test gets the same path, log and settings, which is why making a second one
// stands for a restart. A test lowers maxFileSize to reach the size limit with a small file.
std::unique_ptr<TemplateValues> TestTemplateValues::makeStore(qint64 maxFileSize)
{
    return std::make_unique<TemplateValues>(
        path(), TemplateValues::Dependencies { .log = m_log.get(), .settings = &m_settings, .maxFileSize = maxFileSize });
}

void TestTemplateValues::loadNow(TemplateValues &values)
{
    // The spy must exist before load() so that the signal is counted. wait() succeeds only for a
    // signal that arrives while it runs the event loop, so this relies on loaded coming after
    // load() has returned. A failure here leaves just this helper: the test is marked failed, yet
    // its remaining lines still run.
    QSignalSpy loaded(&values, &TemplateValues::loaded);
    values.load();
    QVERIFY(loaded.wait(10000));
}

QStringList TestTemplateValues::keptAside() const
{
    // The wildcard stands for the varying part of the name, so several kept copies would all be
    // listed and the size checks would notice an extra one.
    return QDir(m_dir->path()).entryList({ u"template-values.unreadable-*.json"_s }, QDir::Files);
}

void TestTemplateValues::valuesComeBackNewestFirstEachOnce_data()
{
    QTest::addColumn<QList<Fill>>("fills");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("offered");

    // Exactly at the limit. The character is one QChar but three bytes in UTF-8, so a limit
    // counted in bytes would reject this value and fail the row.
    const QString longest(TemplateValues::maxValueLength, u'字');
    QTest::newRow("newest first") << QList<Fill> { { { u"lang"_s }, { u"French"_s } }, { { u"lang"_s }, { u"German"_s } } } << u"lang"_s
                                  << QStringList { u"German"_s, u"French"_s };
    QTest::newRow("a value used again moves up, once")
        << QList<Fill> { { { u"lang"_s }, { u"French"_s } }, { { u"lang"_s }, { u"German"_s } }, { { u"lang"_s }, { u"French"_s } } }
        << u"lang"_s << QStringList { u"French"_s, u"German"_s };
    // Six values for one name: "1", the oldest, falls off and 6 to 2 remain.
    QTest::newRow("five at most") << QList<Fill> { { { u"n"_s }, { u"1"_s } }, { { u"n"_s }, { u"2"_s } }, { { u"n"_s }, { u"3"_s } },
        { { u"n"_s }, { u"4"_s } }, { { u"n"_s }, { u"5"_s } }, { { u"n"_s }, { u"6"_s } } }
                                  << u"n"_s << QStringList { u"6"_s, u"5"_s, u"4"_s, u"3"_s, u"2"_s };
    QTest::newRow("names are exact") << QList<Fill> { { { u"Name"_s, u"name"_s }, { u"Upper"_s, u"lower"_s } } } << u"name"_s
                                     << QStringList { u"lower"_s };
    QTest::newRow("each name of one fill") << QList<Fill> { { { u"text"_s, u"lang"_s }, { u"hello"_s, u"French"_s } } } << u"text"_s
                                           << QStringList { u"hello"_s };
    // A value of two spaces counts as typed text and is neither trimmed nor dropped.
    QTest::newRow("spaces and markup kept as typed") << QList<Fill> { { { u"x"_s }, { u"  "_s } }, { { u"x"_s }, { u"<b>$1 \\n</b>"_s } } }
                                                     << u"x"_s << QStringList { u"<b>$1 \\n</b>"_s, u"  "_s };
    // The second value is one character over. It is refused whole rather than cut, and the value
    // already kept stays in place.
    QTest::newRow("the longest value kept, a longer one not")
        << QList<Fill> { { { u"x"_s }, { longest } }, { { u"x"_s }, { longest + u'!' } } } << u"x"_s << QStringList { longest };
    QTest::newRow("an unknown name has none") << QList<Fill> { { { u"lang"_s }, { u"French"_s } } } << u"other"_s << QStringList {};
}

void TestTemplateValues::valuesComeBackNewestFirstEachOnce()
{
    QFETCH(QList<Fill>, fills);
    QFETCH(QString, name);
    QFETCH(QStringList, offered);

    {
        auto values = makeStore();
        loadNow(*values);
        for (const Fill &fill : fills)
            values->remember(fill.names, fill.values);
        QCOMPARE(values->valuesFor(name), offered);
        // The write has to be finished before the second store reads the file.
        values->waitForWrites();
    }
    // The same after a restart.
    auto values = makeStore();
    loadNow(*values);
    QCOMPARE(values->valuesFor(name), offered);
    // A copy kept aside here would mean the store had rejected a file it wrote itself.
    QVERIFY(keptAside().isEmpty());
}

void TestTemplateValues::theNamesUsedLeastLatelyGoFirstBeyondTheCap()
{
    {
        auto values = makeStore();
        loadNow(*values);
        for (int n = 0; n < TemplateValues::maxNames; ++n)
            values->remember({ u"name%1"_s.arg(n) }, { u"v"_s });
        // Full: the first name used again stays, and the next new name pushes out the second, now the oldest.
        values->remember({ u"name0"_s }, { u"again"_s });
        values->remember({ u"extra"_s }, { u"v"_s });
        values->waitForWrites();
    }
    // Checked on a fresh store, so the pushed-out name must be missing from the file and not just
    // from memory.
    auto values = makeStore();
    loadNow(*values);
    // Using a name again adds to its values: "again" goes on top and the earlier "v" stays.
    QCOMPARE(values->valuesFor(u"name0"_s), (QStringList { u"again"_s, u"v"_s }));
    QVERIFY(values->valuesFor(u"name1"_s).isEmpty());
    QCOMPARE(values->valuesFor(u"name2"_s), QStringList { u"v"_s });
    QCOMPARE(values->valuesFor(u"extra"_s), QStringList { u"v"_s });
}

void TestTemplateValues::aDamagedOrHugeFileIsKeptAsideAndIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxFileSize");

    const qint64 cap = TemplateValues::defaultMaxFileSize;
    // Valid in every respect, so in the last row size alone can be the reason for refusal.
    const QByteArray good = R"({"format":1,"names":[{"name":"lang","values":["French"]}]})";
    QTest::newRow("not JSON") << QByteArray("{\"format\":1,\"names\":[") << cap;
    // The byte 0xFF never occurs in UTF-8, while the JSON around it is well formed.
    QTest::newRow("not UTF-8") << QByteArray("{\"format\":1,\"names\":[{\"name\":\"lang\",\"values\":[\"\xff\"]}]}") << cap;
    QTest::newRow("another format") << QByteArray(R"({"format":2,"names":[{"name":"lang","values":["French"]}]})") << cap;
    QTest::newRow("no list of names") << QByteArray(R"({"format":1,"names":{"lang":["French"]}})") << cap;
    // One bad entry condemns the whole file; it is not skipped while the rest is read. The same
    // holds for the number among the values below.
    QTest::newRow("a name that is no placeholder") << QByteArray(R"({"format":1,"names":[{"name":"a b","values":["French"]}]})") << cap;
    QTest::newRow("a value that is not text") << QByteArray(R"({"format":1,"names":[{"name":"lang","values":[3]}]})") << cap;
    QTest::newRow("an array at the top") << QByteArray("[]") << cap;
    // A cap one byte below the file's size, the smallest possible excess.
    QTest::newRow("larger than the cap") << good << qint64(good.size() - 1);
}

void TestTemplateValues::aDamagedOrHugeFileIsKeptAsideAndIgnored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxFileSize);

    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    auto values = makeStore(maxFileSize);
    loadNow(*values);
    QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
    QVERIFY(!values->hasValues());
    const QStringList aside = keptAside();
    QCOMPARE(aside.size(), 1);
    QFile kept(m_dir->filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy must hold the original bytes unchanged, including those that could not be parsed.
    QCOMPARE(kept.readAll(), bytes);

    // The next fill writes a fresh file, which reads back whole.
    values->remember({ u"lang"_s }, { u"German"_s });
    values->waitForWrites();
    // Back to the default cap, since the new file could itself be larger than the lowered cap of
    // the last row.
    values = makeStore(TemplateValues::defaultMaxFileSize);
    loadNow(*values);
    QCOMPARE(values->valuesFor(u"lang"_s), QStringList { u"German"_s });
    // Still the one copy from before: the fresh file was accepted.
    QCOMPARE(keptAside().size(), 1);
}

void TestTemplateValues::aFileBeyondTheCapsIsCutToThem()
{
    // Written by hand or by another version: read, but held to the caps.
    const QByteArray bytes = R"({"format":1,"names":[{"name":"n","values":["1","2","1","3","","4","5","6","7"]},)"
                             R"({"name":"n","values":["other"]},{"name":"m","values":[]}]})";
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    auto values = makeStore();
    loadNow(*values);
    // Traced through the first entry: 1 and 2 are taken, the second 1 is a duplicate, 3 is taken,
    // the empty text is dropped, then 4 and 5 fill the list and 6 and 7 are cut. The order of the
    // file is kept, as its first value is the newest. The repeated name "n" adds nothing, so
    // "other" does not show.
    QCOMPARE(values->valuesFor(u"n"_s), (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s }));
    QVERIFY(values->valuesFor(u"m"_s).isEmpty());
    // Duplicates, empty values and a name without values are tolerated, unlike the damage that
    // gets a file set aside.
    QVERIFY(keptAside().isEmpty());
}

void TestTemplateValues::theFileIsPrivate()
{
    if (!filesHaveUnixModes)
        QSKIP("no Unix file modes here");
    // A file someone made readable to all becomes private again with the next write.
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format":1,"names":[]})");
    file.close();
    QVERIFY(setFileMode(path(), 0644));

    auto values = makeStore();
    loadNow(*values);
    values->remember({ u"lang"_s }, { u"French"_s });
    values->waitForWrites();
    QCOMPARE(fileMode(path()), 0600);
    // The write also leaves no further file in the listing beside the real one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { u"template-values.json"_s });
}

void TestTemplateValues::switchedOffNothingIsKeptOrOffered()
{
    {
        auto values = makeStore();
        QVERIFY(values->enabled()); // on until turned off
        loadNow(*values);
        values->remember({ u"lang"_s }, { u"French"_s });
        values->waitForWrites();
        values->setEnabled(false);
        // The switch lives in the settings as text, not in the values file, so the next store
        // finds it through the shared m_settings.
        QCOMPARE(m_settings.value(QString::fromLatin1(TemplateValues::enabledKey)), u"false"_s);
        QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
        // Tries both a name that already has values and a new one; neither may be recorded while
        // off.
        values->remember({ u"lang"_s }, { u"German"_s });
        values->remember({ u"city"_s }, { u"Paris"_s });
        values->waitForWrites();
    }
    auto values = makeStore();
    QVERIFY(!values->enabled());
    loadNow(*values);
    QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
    // Turned on again, what was kept before shows, and nothing typed while off.
    values->setEnabled(true);
    // French appears with no further load by the test, and German, typed while off, is absent.
    QCOMPARE(values->valuesFor(u"lang"_s), QStringList { u"French"_s });
    QVERIFY(values->valuesFor(u"city"_s).isEmpty());
}

void TestTemplateValues::forgetErasesTheFileAndItsKeptCopies()
{
    // Loading this damaged file is what produces the kept copy that forget() must erase later.
    QFile damaged(path());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not JSON");
    damaged.close();
    QFile other(m_dir->filePath(u"usage.json"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    {
        auto values = makeStore();
        loadNow(*values);
        QCOMPARE(keptAside().size(), 1);
        values->remember({ u"lang"_s }, { u"French"_s });
        // Created after remember(), so the count covers forget() alone.
        QSignalSpy changed(values.get(), &TemplateValues::changed);
        values->forget();
        QCOMPARE(changed.size(), 1);
        // Memory is empty at once, while the files are checked only after waitForWrites().
        QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
        QVERIFY(!values->hasValues());
        values->waitForWrites();
        QVERIFY(!QFileInfo::exists(path()));
        QVERIFY(keptAside().isEmpty());
        // Only its own files.
        QVERIFY(QFileInfo::exists(m_dir->filePath(u"usage.json"_s)));
    }
    auto values = makeStore();
    loadNow(*values);
    QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
}

void TestTemplateValues::valuesKeptWhileTheFileIsReadComeOnTop()
{
    {
        auto values = makeStore();
        loadNow(*values);
        values->remember({ u"lang"_s }, { u"French"_s });
        values->remember({ u"lang"_s }, { u"German"_s });
        values->waitForWrites();
    }
    auto values = makeStore();
    QSignalSpy loaded(values.get(), &TemplateValues::loaded);
    values->load();
    // Runs before the event loop can deliver loaded. The file holds German, French; the French
    // typed now goes on top and the file's own French is dropped as a duplicate, giving French,
    // German.
    values->remember({ u"lang"_s }, { u"French"_s });
    QVERIFY(loaded.wait(10000));
    QCOMPARE(values->valuesFor(u"lang"_s), (QStringList { u"French"_s, u"German"_s }));
    values->waitForWrites();
    // The merged list must have reached the file too, not just the store that merged it.
    values = makeStore();
    loadNow(*values);
    QCOMPARE(values->valuesFor(u"lang"_s), (QStringList { u"French"_s, u"German"_s }));
}

void TestTemplateValues::forgetWhileTheFileIsReadDropsWhatItHolds()
{
    {
        auto values = makeStore();
        loadNow(*values);
        values->remember({ u"lang"_s }, { u"French"_s });
        values->waitForWrites();
    }
    auto values = makeStore();
    QSignalSpy loaded(values.get(), &TemplateValues::loaded);
    values->load();
    // Falls between the start of the read and its result, so French from the file must be
    // discarded when it arrives. loaded is still emitted, which the wait below depends on.
    values->forget();
    QVERIFY(loaded.wait(10000));
    QVERIFY(values->valuesFor(u"lang"_s).isEmpty());
    values->waitForWrites();
    QVERIFY(!QFileInfo::exists(path()));
}

// No window is needed here, but an application object is, because loaded arrives through the event
// loop.
QTEST_GUILESS_MAIN(TestTemplateValues)
#include "tst_templatevalues.moc"
