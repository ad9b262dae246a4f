// The library file formats: reading real-shaped files of every kind, refusing bad ones with the file and the line
// or entry named, and writing CSV and Markdown archives that read back to the same prompts.
#include "store/formats/formatreaders.h"
#include "store/formats/libraryformats.h"
#include "store/formats/yamlsubset.h"
#include "store/formats/ziparchive.h"
#include "store/promptdocument.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace lumarquill;

namespace
{
// Each read in these tests gets this fixed moment as its current time. A record whose source names
// no creation time must come back with `now` as its createdAt, so the result does not depend on
// the clock.
const QDateTime nowTime(QDate(2024, 3, 9), QTime(14, 5, 31));
const Timestamp now = Timestamp::fromDateTime(nowTime);

// The compiler joins the macro and the literal beside it, so LUMARQUILL_TEST_DATA has to be a
// string literal itself. The result is a plain path, which may also name a folder, as the
// markdown-folder row does.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMARQUILL_TEST_DATA "/libraryformats/") + name;
}

// What a prompt says, without its id and times.
struct Seen {
    // The constructors are spelled out so that the tables can give either QString values or plain
    // literals. Literals go through the overload below, which decodes them as UTF-8 first.
    Seen(QString title, QString content, QStringList tags, bool favorite)
        : title(std::move(title)), content(std::move(content)), tags(std::move(tags)), favorite(favorite)
    { }
    // The tables' literals are UTF-8.
    Seen(const char *title, const char *content, std::initializer_list<const char *> tags, bool favorite)
        : Seen(QString::fromUtf8(title), QString::fromUtf8(content), utf8List(tags), favorite)
    { }
    // Static, because the prompt() helper for plain literals uses it too, without a Seen at hand.
    static QStringList utf8List(std::initializer_list<const char *> texts)
    {
        QStringList list;
        for (const char *text : texts)
            list.append(QString::fromUtf8(text));
        return list;
    }

    QString title;
    QString content;
    QStringList tags;
    bool favorite = false;
};

// Tags are compared as a list, so their order counts: the same tags in another order make two
// prompts differ. Ids and times are outside this comparison, and tests that care about them check
// them on their own.
bool operator==(const Seen &a, const Seen &b)
{
    return a.title == b.title && a.content == b.content && a.tags == b.tags && a.favorite == b.favorite;
}

// QtTest finds this overload through the argument's namespace and prints the two sides with it
// when a comparison fails. The text is allocated by QTest::toString and freed by QtTest. All four
// values go into one arg() call, so a "%1" inside a prompt's title is not taken for a place to
// fill in.
char *toString(const Seen &seen)
{
    return QTest::toString(QStringLiteral("{%1 | %2 | [%3] | %4}")
                               .arg(seen.title, seen.content, seen.tags.join(u'|'), seen.favorite ? QStringLiteral("fav") : QString()));
}

// Keeps the order of the prompts, so comparing two such lists also checks the order in which
// records were read.
QList<Seen> seen(const QList<Prompt> &prompts)
{
    QList<Seen> out;
    for (const Prompt &p : prompts)
        out.append({ p.title(), p.content(), p.tags(), p.favorite() });
    return out;
}

// Makes the parent folder first, so a name such as "in/a.zip" works. A helper that returns a value
// cannot use QVERIFY, so a failed or short write ends the whole run instead of letting a test go
// on with a broken file. The QFile is closed on return, before a test reads the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// Builds a whole archive in memory through the same writer class the library has. The callback
// appends to `archive` by reference, which is why that array is declared before the writer.
// finish() has to come before the return: the refusal rows search the result for its central
// directory and change bytes in it.
QByteArray zipOf(const QList<QPair<const char *, QByteArray>> &entries)
{
    QByteArray archive;
    zip::Writer writer([&archive](QByteArrayView part) {
        archive.append(part);
        return true;
    });
    for (const auto &[name, data] : entries)
        writer.add(QString::fromUtf8(name), data);
    writer.finish();
    return archive;
}

// Dereferences the result of fromFields() unchecked, so it may be called with real dates and times
// and nothing else.
Timestamp stamp(int year, int month, int day, int hour, int minute, int second, int microsecond = 0)
{
    return *Timestamp::fromFields(year, month, day, hour, minute, second, microsecond);
}

// The id comes from a hash of title and content joined, so two prompts whose joined text is equal
// share an id. Both times are fixed and carry microseconds (.120000 and .456789), so a format that
// drops digits on the way fails in roundTrip.
Prompt prompt(const QString &title, const QString &content, const QStringList &tags = {}, bool favorite = false)
{
    return Prompt(QStringLiteral("id-") + QString::number(qHash(title + content)), title, content, tags,
        stamp(2023, 11, 2, 9, 30, 0, 120000), stamp(2024, 1, 15, 18, 2, 3, 456789), favorite);
}

// For literals in UTF-8. QString::fromUtf8 drops a leading byte-order mark, so texts that must
// begin with one use the QString overload instead.
Prompt prompt(const char *title, const char *content, std::initializer_list<const char *> tags = {}, bool favorite = false)
{
    return prompt(QString::fromUtf8(title), QString::fromUtf8(content), Seen::utf8List(tags), favorite);
}
}

// The data tables store their cells as QVariant, and these declarations let addColumn and QFETCH
// carry the types. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(QList<Seen>)
Q_DECLARE_METATYPE(LibraryFormat)
Q_DECLARE_METATYPE(LibraryFileProblem)

class TestLibraryFormats : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table for the slot of the same name, which then runs once per row.
    void readsFixtures_data();
    void readsFixtures();
    void readsOwnDocumentStrictlyAndWholly();
    void readsLargeCollectionWithIdsOfItsOwn();
    void hostileFilesStayWithinMemory_data();
    void hostileFilesStayWithinMemory();
    void archiveOfManyPromptsReadsBack();
    void roundTrip_data();
    void roundTrip();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void errorTextNamesFileAndPlace();
    void markdownFileNamesAreSafeAndDistinct();
    void archiveNamesAreNeverPaths();
    void writeRefusesOtherExtensionsAndKeepsOldFile();
    void yamlScalars_data();
    void yamlScalars();
};

// Each row gives a file or folder under the test data, the format it must be recognised as, and
// its prompts in the order expected from the reader.
void TestLibraryFormats::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<LibraryFormat>("format");
    QTest::addColumn<QList<Seen>>("expected");

    // The byte-order mark must not end up in a column name or a title. A line break inside a
    // quoted field belongs to the text, so it comes back as CR LF and is not turned into a bare
    // LF.
    QTest::newRow("spreadsheet CSV with BOM, CRLF and quotes")
        << "spreadsheet-bom.csv" << LibraryFormat::Csv
        << QList<Seen> { { "Review, briefly", "Review this code, then list the three worst problems.", { "code" }, true },
               { "Quote", "Say \"hello\" twice", { "greeting" }, false },
               { "Two lines", "First line\r\nSecond line", { "writing", "drafts" }, false },
               { "翻译", "把下面的文字翻译成英文：{text}", { "翻译", "语言" }, true } };
    // Here "act" supplies the title and "prompt" the content. There is no column for tags or
    // favourites, so these come back empty and false.
    QTest::newRow("act,prompt CSV")
        << "act-prompt.csv" << LibraryFormat::Csv
        << QList<Seen> {
               { "Linux Terminal",
                   "I want you to act as a Linux terminal. I type commands and you reply with what the terminal shows, inside one "
                   "code block, and nothing else.",
                   {}, false },
               { "Travel Guide",
                   "I want you to act as a travel guide. I tell you where I am, you suggest a place to visit nearby, \"off the "
                   "beaten path\" if you can.",
                   {}, false },
               { "Storyteller", "I want you to act as a storyteller.\nTell stories that hold the audience, for children or adults.", {},
                   false }
           };
    QTest::newRow("Chinese JSON collection")
        << "chinese-collection.json" << LibraryFormat::JsonArray
        << QList<Seen> { { "充当 Linux 终端", "我希望你充当 Linux 终端。我输入命令，你用一个代码块回复终端应显示的内容，不要解释。", {},
                             false },
               { "充当英语翻译和改进者", "我希望你充当英语翻译、拼写纠正和改进者。", { "翻译", "写作" }, false },
               { "充当面试官", "我希望你充当面试官，一次只问一个问题。", { "面试", "工作" }, true } };
    QTest::newRow("front matter") << "front-matter.md" << LibraryFormat::Markdown
                                  << QList<Seen> { { "Commit message", "Write a commit message for this diff:\n\n{diff}",
                                         { "git", "writing" }, true } };
    // A folder is read as one library, with one prompt per file. The last text has no heading to
    // take a title from, and its title is "c-no-title".
    QTest::newRow("folder of Markdown files") << "markdown-folder" << LibraryFormat::Markdown
                                              << QList<Seen> { { "Summarise", "Summarise the text below in three sentences.", {}, false },
                                                     { "代码审查", "请审查下面的代码。", { "代码", "审查" }, false },
                                                     { "c-no-title", "Just a text without any heading.", {}, false } };
    QTest::newRow("zip of Markdown files") << "markdown.zip" << LibraryFormat::Markdown
                                           << QList<Seen> { { "Commit message", "Write a commit message for this diff:\n\n{diff}",
                                                                { "git", "writing" }, true },
                                                  { "Polite reply", "Write a polite reply to this e-mail.", {}, false } };
    // Objects with ids look much like the program's own export, so this row makes sure that such a
    // list is still read as a foreign collection, with its titles and texts found.
    QTest::newRow("JSON collection with ids of its own")
        << "ids-collection.json" << LibraryFormat::JsonArray
        << QList<Seen> { { "Linux Terminal",
                             "I want you to act as a Linux terminal. I type commands and you reply with what the terminal shows.",
                             { "dev", "shell", "20240115" }, false },
               { "旅行向导", "我希望你充当旅行向导。我告诉你我在哪里，你推荐附近值得一去的地方。", {}, true },
               { "Storyteller", "I want you to act as a storyteller.", {}, true } };
    // The extension says nothing about the kind, so the content has to decide. One quoted field
    // contains a line reading "matches:", as an espanso file would, and that must not win over the
    // CSV header.
    QTest::newRow("CSV named .txt, a field holding a line like espanso's")
        << "csv-named-text.txt" << LibraryFormat::Csv
        << QList<Seen> {
               { "espanso helper",
                   "Write an espanso file for my snippets. It starts with\r\nmatches:\r\n  - trigger: \":sig\"\r\nand goes on from there.",
                   {}, false },
               { "Emoji picker", "Suggest three emoji for the text below.", {}, false }
           };
    QTest::newRow("zip with ZIP64 fields") << "zip64-fields.zip" << LibraryFormat::Markdown
                                           << QList<Seen> { { "Release notes", "Write release notes for these changes:\n\n{changes}",
                                                                { "writing" }, false },
                                                  { "翻译", "把下面的文字翻译成英文：{text}", {}, false } };
    // The triggers become the tags. The title is either a text of its own, as with "Signature", or
    // the first trigger: the match with the tags ":bug" and ":issue" is titled ":bug".
    QTest::newRow("espanso match file") << "espanso-base.yml" << LibraryFormat::Espanso
                                        << QList<Seen> { { ":greet", "Hello {name}, nice to meet you!", { ":greet" }, false },
                                               { "Signature", "Best regards,\n{{form1.name}}\n{{ spaced }}\n", { ":sig" }, false },
                                               { ":bug", "Please describe the bug, the steps to reproduce it and what you expected.",
                                                   { ":bug", ":issue" }, false },
                                               { ":date", "Today is {mydate}", { ":date" }, false },
                                               { ":quote", "It's a \"quote\"", { ":quote" }, false } };
}

void TestLibraryFormats::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(LibraryFormat, format);
    QFETCH(QList<Seen>, expected);

    // The error text in English is shown when a row fails, so the log says which rule refused the
    // fixture.
    const LibraryFileRead read = readLibraryFile(fixture(file), nowTime);
    QVERIFY2(read.ok, qPrintable(libraryFileErrorText(read.error, false)));
    QCOMPARE(read.format, format);
    QCOMPARE(seen(read.prompts), expected);
    // Every record gets an id of its own; the sources carry no times except the front matter's creation time.
    QSet<QString> ids;
    // The ids are gathered in a set. Two equal ids would leave the set smaller than the list,
    // which the size comparison after the loop catches.
    for (const Prompt &p : read.prompts) {
        QVERIFY(!p.id().isEmpty());
        QVERIFY(!p.title().isEmpty() && !p.content().isEmpty());
        ids.insert(p.id());
        // The prompt titled "Commit message" occurs in two rows, the single file and the archive,
        // and has the same creation time in both. Other records must fall back to the time handed
        // to the reader.
        if (p.title() != u"Commit message")
            QCOMPARE(p.createdAt(), now);
        else
            QCOMPARE(p.createdAt(), stamp(2024, 3, 5, 14, 7, 9, 120000));
        // A time of reading must not be passed off as a time of change, so updatedAt stays unset.
        QVERIFY(!p.updatedAt());
    }
    QCOMPARE(ids.size(), read.prompts.size());
}

void TestLibraryFormats::readsOwnDocumentStrictlyAndWholly()
{
    // Large enough for the reader that goes in pieces side by side, as the load does.
    QList<Prompt> library;
    // 6000 texts of 1500 letters are 9,000,000 bytes before any JSON around them, which is above
    // the 8 MiB (8,388,608 bytes) checked below. Letters, tags and favourites vary with i, so a
    // piece put back in the wrong place would show.
    for (int i = 0; i < 6000; ++i)
        library.append(prompt(
            QStringLiteral("Prompt %1").arg(i), QString(1500, QChar(u'a' + i % 26)), { QStringLiteral("t%1").arg(i % 7) }, i % 3 == 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.json"));
    const LibraryFileWrite written = writeLibraryFile(path, library);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.format, LibraryFormat::Lumarquill);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Guards the test itself: if the document shrank below this size, the reading in pieces would
    // no longer be exercised and the test would still pass.
    QVERIFY(file.size() > (qint64(8) << 20));
    QCOMPARE(file.readAll(), promptdocument::encode(library)); // the export document, byte for byte
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY(read.ok);
    QCOMPARE(read.format, LibraryFormat::Lumarquill);
    QVERIFY(read.prompts == library); // ids, times and all

    // An element refused by the reading rules refuses the whole file, naming the element: in a large file, whose
    // pieces are read side by side, and in a small one.
    QByteArray large = promptdocument::encode(library);
    // Inserts before the last byte, which must be the closing bracket of the list. The bad element
    // becomes number 6001, so the record number has to be counted from 1 across all pieces and not
    // within the last one.
    large.insert(large.size() - 1, ",{\"id\":\"x\",\"tags\":\"not a list\"}");
    const LibraryFileRead refusedLarge = readLibraryFile(writeFile(dir, QStringLiteral("large.json"), large), nowTime);
    QVERIFY(!refusedLarge.ok);
    QCOMPARE(refusedLarge.error.problem, LibraryFileProblem::RecordRefused);
    QCOMPARE(refusedLarge.error.record, library.size() + 1);
    // The first element has neither content nor tags and is not the one blamed. The second has a
    // number as its title, so the error must name record 2.
    const QString bad = writeFile(dir, QStringLiteral("bad.json"), "[{\"id\":\"a\",\"title\":\"ok\"},\n{\"id\":\"b\",\"title\":5}]");
    const LibraryFileRead refused = readLibraryFile(bad, nowTime);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.error.problem, LibraryFileProblem::RecordRefused);
    QCOMPARE(refused.error.record, 2);
}

void TestLibraryFormats::readsLargeCollectionWithIdsOfItsOwn()
{
    // Other programs give their objects string ids too; their texts under other names are not lost, also when
    // the file is large enough to be read in pieces.
    QByteArray json = "[";
    // 20000 texts of 600 letters make 12,000,000 bytes, again above 8 MiB. The first object has no
    // comma before it, and each stands on a line of its own.
    for (int i = 0; i < 20000; ++i) {
        json += (i ? "," : "") + QByteArray("\n{\"id\":\"c-") + QByteArray::number(i) + "\",\"act\":\"Act " + QByteArray::number(i)
            + "\",\"prompt\":\"" + QByteArray(600, char('a' + i % 26)) + "\"}";
    }
    json += "]";
    QVERIFY(json.size() > (8 << 20));
    QTemporaryDir dir;
    const LibraryFileRead read = readLibraryFile(writeFile(dir, QStringLiteral("collection.json"), json), nowTime);
    QVERIFY2(read.ok, qPrintable(libraryFileErrorText(read.error, false)));
    QCOMPARE(read.format, LibraryFormat::JsonArray);
    QCOMPARE(read.prompts.size(), 20000);
    // Index 7 ties the fields together: id "c-7", title "Act 7" and the letter 'a' + 7, which is
    // 'h'. The id from the file is kept and not replaced by a new one.
    QCOMPARE(read.prompts[7].id(), QStringLiteral("c-7"));
    QCOMPARE(read.prompts[7].title(), QStringLiteral("Act 7"));
    QCOMPARE(read.prompts[7].content(), QString(600, u'h'));
}

// Small in meaning, large in bytes: each row has one real prompt, and a reader that makes an
// object per comma or per line would need many times the size of the file.
void TestLibraryFormats::hostileFilesStayWithinMemory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The number of prompts expected. The row of commas adds none, and its surplus empty fields
    // are no error either, unlike the filled third field in refusesBadFiles, which gives
    // CsvTooManyFields.
    QTest::addColumn<int>("count");
    // 100 MB of commas on one row of a two-column table: not a list of a hundred million empty fields.
    QTest::newRow("CSV row of commas") << "a.csv" << (QByteArray("act,prompt\nCommas,\"only\"\n") + QByteArray(100 << 20, ',')) << 1;
    // A block text of empty lines in the front matter of a 15 MB Markdown file.
    QTest::newRow("front matter of empty lines")
        << "a.md" << (QByteArray("---\ntitle: Empty lines\nnote: |\n") + QByteArray(15 << 20, '\n') + "  end\n---\nbody\n") << 1;
    // The word "end" after the empty lines keeps them inside the block text, where they count as
    // content. 15 MiB lies below the size at which such a file is refused: the 17 MiB row in
    // refusesBadFiles must give TooLarge.
    QTest::newRow("espanso block text of empty lines")
        << "a.yml" << (QByteArray("matches:\n  - trigger: \":e\"\n    replace: |\n") + QByteArray(15 << 20, '\n') + "      end\n") << 1;
}

void TestLibraryFormats::hostileFilesStayWithinMemory()
{
#ifndef Q_OS_LINUX
    // Both skips are decided at compile time, so the body below is not even compiled on other
    // systems or under AddressSanitizer.
    QSKIP("the memory a process may take is limited here through Linux's /proc");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer ends the program where the allocation fails, rather than letting it throw");
#else
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    // Lets go of this function's copy of the bytes before the size of the process is measured.
    // From here on the file on disk is what counts.
    bytes.clear();
    bytes.squeeze();
    // The reading may take 1 GiB more than the process has now: a few times the file, not tens of times.
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first number in statm is the whole address space in pages, the same quantity that
    // RLIMIT_AS limits. With 50,000 pages of 4096 bytes, 204,800,000 bytes are taken, and the
    // limit becomes 1,278,541,824.
    const qint64 taken = statm.readAll().split(' ').constFirst().toLongLong() * ::sysconf(_SC_PAGESIZE);
    rlimit before {};
    QVERIFY(::getrlimit(RLIMIT_AS, &before) == 0);
    rlimit limited = before;
    // Lowers the soft limit alone. The hard limit stays as it was, because a process without
    // special rights could not raise that one again afterwards.
    limited.rlim_cur = rlim_t(taken + (qint64(1) << 30));
    QVERIFY(::setrlimit(RLIMIT_AS, &limited) == 0);
    // The limit holds for the whole process, and the QVERIFY and QCOMPARE below return early on
    // failure. The guard lifts the limit on each of these ways out, so that later tests do not run
    // short of memory.
    const auto unlimit = qScopeGuard([&before] { ::setrlimit(RLIMIT_AS, &before); });
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY2(read.ok, qPrintable(libraryFileErrorText(read.error, false) + u' ' + read.error.detail));
    QCOMPARE(read.prompts.size(), count);
#endif
}

void TestLibraryFormats::archiveOfManyPromptsReadsBack()
{
    // More entries than a zip counts without its ZIP64 end record.
    QList<Prompt> library;
    // The plain end record counts entries in 16 bits, up to 65,535, so 70,000 is well past it.
    for (int i = 0; i < 70000; ++i)
        library.append(prompt(QStringLiteral("Prompt %1").arg(i), QStringLiteral("Text %1").arg(i), {}, i % 2 == 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.zip"));
    const LibraryFileWrite written = writeLibraryFile(path, library);
    QVERIFY2(written.ok, qPrintable(written.error));
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY2(read.ok, qPrintable(libraryFileErrorText(read.error, false)));
    // Order matters here: sorted by name, "Prompt 10" would come before "Prompt 2", so the archive
    // must come back in the order of the library.
    QCOMPARE(seen(read.prompts), seen(library));
}

void TestLibraryFormats::roundTrip_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QList<Prompt>>("prompts");
    // Each case holds something a format gives a meaning to, which must survive as plain text. A
    // "---" line in the content must not end the front matter, "a" and "a " must stay two tags,
    // and a prompt with neither title nor content must still come back as a record.
    const QList<QPair<const char *, QList<Prompt>>> cases = {
        { "newlines", { prompt("Lines", "one\ntwo\n\nthree\n"), prompt("Windows lines", "a\r\nb", {}, true) } },
        { "quotes", { prompt("\"Quoted\" title", "He said \"hi\" and 'bye'", { "say \"it\"" }) } },
        { "commas", { prompt("a, b", "x,y,,z", { "one, two", "three" }) } },
        { "Chinese", { prompt("翻译助手", "请把下面的文字翻译成英文：{text}", { "翻译", "语言" }, true) } },
        // Saved before the editor split at Chinese punctuation: each stays one tag.
        { "Chinese punctuation in a tag", { prompt("标签", "c", { "写作，翻译", "甲、乙", "丙；丁" }) } },
        { "leading and trailing spaces", { prompt("  padded  ", "  indented\n  text  ", { " spaced tag " }) } },
        { "--- inside content", { prompt("Fences", "---\ntitle: not this\n---\nbody\n---") } },
        { "content starting with #", { prompt("Heading", "# Not the title\n\nText") } },
        { "empty title and content", { prompt("", ""), prompt("", "only content") } },
        { "tags that look like lists", { prompt("Brackets", "c", { "[x]", "y" }), prompt("Same", "c", { "a", "a " }) } },
        { "duplicate titles", { prompt("Twin", "first"), prompt("Twin", "second"), prompt("twin", "third") } },
        { "slashes", { prompt("a/b\\c:d", "path-like title") } },
        // (QString::fromUtf8 would drop the leading marks.)
        { "invisible characters",
            { prompt(QStringLiteral("\uFEFF"), QStringLiteral("a byte-order mark as the title")),
                prompt(QStringLiteral("\uFEFFx"), QStringLiteral("\uFEFFy"), { QStringLiteral("\uFEFFz") }),
                prompt(QStringLiteral("listed"), QStringLiteral("tags written as a list"),
                    { QStringLiteral("\uFEFFz"), QStringLiteral("a, b") }) } },
    };
    // The 13 cases run once for each suffix, giving 26 rows with names such as "csv: quotes".
    for (const char *suffix : { "csv", "zip" }) {
        for (const auto &[name, prompts] : cases)
            QTest::addRow("%s: %s", suffix, name) << QString::fromLatin1(suffix) << prompts;
    }
}

void TestLibraryFormats::roundTrip()
{
    QFETCH(QString, suffix);
    QFETCH(QList<Prompt>, prompts);
    QTemporaryDir dir;
    // The extension is what chooses the format to write: csv gives a table, zip an archive of
    // Markdown files.
    const QString path = dir.filePath(QStringLiteral("export.") + suffix);
    const LibraryFileWrite written = writeLibraryFile(path, prompts);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.format, suffix == u"csv" ? LibraryFormat::Csv : LibraryFormat::Markdown);
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY2(read.ok, qPrintable(libraryFileErrorText(read.error, false)));
    // The reader has to arrive at the format the writer reported, without being told.
    QCOMPARE(read.format, written.format);
    QCOMPARE(seen(read.prompts), seen(prompts));
    // The comparison above returns on failure, so both lists have the same length here and the
    // index is in range for both. Times are checked down to the microsecond; ids are not compared.
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        QCOMPARE(read.prompts[i].createdAt(), prompts[i].createdAt());
        QCOMPARE(read.prompts[i].updatedAt(), prompts[i].updatedAt());
    }
}

void TestLibraryFormats::refusesBadFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LibraryFileProblem>("problem");
    // Lines and records count from 1, and 0 means that the error names none. The entry is a path
    // inside an archive, empty when the file itself is at fault.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("entry");
    using P = LibraryFileProblem;

    QTest::newRow("CSV: quote not closed") << "a.csv" << QByteArray("title,content\nx,\"open\nstill open\n") << P::CsvUnclosedQuote << 2
                                           << 0 << "";
    QTest::newRow("CSV: quote inside a bare field")
        << "a.csv" << QByteArray("title,content\r\nx,y\r\nab\"c,d\r\n") << P::CsvStrayQuote << 3 << 0 << "";
    QTest::newRow("CSV: text after a closing quote")
        << "a.csv" << QByteArray("title,content\n\"a\nb\"c,d\n") << P::CsvStrayQuote << 3 << 0 << "";
    QTest::newRow("CSV: no prompt columns") << "a.csv" << QByteArray("name1,value\nx,y\n") << P::CsvNoColumns << 1 << 0 << "";
    QTest::newRow("CSV: more fields than columns")
        << "a.csv" << QByteArray("act,prompt\na,b\nc,d,e\n") << P::CsvTooManyFields << 3 << 0 << "";
    QTest::newRow("CSV: empty") << "a.csv" << QByteArray("") << P::CsvNoColumns << 1 << 0 << "";
    // 0xC3 opens a two-byte sequence and 0x28 cannot continue it.
    QTest::newRow("CSV: not UTF-8") << "a.csv" << QByteArray("act,prompt\n\xC3\x28,b\n") << P::NotUtf8 << 0 << 0 << "";
    QTest::newRow("JSON: syntax error on line 3")
        << "a.json" << QByteArray("[\n{\"act\": \"a\", \"prompt\": \"b\"},\n{\"act\": }\n]") << P::NotJson << 3 << 0 << "";
    QTest::newRow("JSON: an object, not a list") << "a.json" << QByteArray("{\"act\": \"a\"}") << P::NotAList << 1 << 0 << "";
    // The second object has a title alone and is accepted, so the error has to name the third
    // element, the number 7.
    QTest::newRow("JSON: entry not an object") << "a.json" << QByteArray("[{\"act\":\"a\",\"prompt\":\"b\"},{\"act\":\"c\"},7]")
                                               << P::RecordNotObject << 0 << 3 << "";
    QTest::newRow("JSON: entry with no prompt fields")
        << "a.json" << QByteArray("[{\"act\":\"a\"},{\"colour\":\"red\"}]") << P::RecordEmpty << 0 << 2 << "";
    // 5000 nested lists must end in an ordinary error, not in a stack overflow.
    QTest::newRow("JSON: nested too deeply") << "a.json" << (QByteArray(5000, '[') + QByteArray(5000, ']')) << P::TooDeep << 1 << 0 << "";
    QTest::newRow("JSON: not UTF-8") << "a.json" << QByteArray("[{\"act\":\"\xFF\",\"prompt\":\"b\"}]") << P::NotUtf8 << 1 << 0 << "";
    QTest::newRow("Markdown: front matter not closed")
        << "a.md" << QByteArray("---\ntitle: x\nbody\n") << P::FrontMatterUnclosed << 1 << 0 << "";
    QTest::newRow("Markdown: bad front matter line")
        << "a.md" << QByteArray("---\ntitle: x\ntags [a]\n---\nbody\n") << P::YamlSyntax << 3 << 0 << "";
    // The empty line after the opening fence counts too: line numbers inside front matter start
    // from the top of the file, fence included.
    QTest::newRow("Markdown: front matter quote not closed")
        << "a.md" << QByteArray("---\n\ntitle: \"x\n---\nbody\n") << P::YamlSyntax << 3 << 0 << "";
    // The second dash is indented by 3, which fits neither the items at 2 nor their keys at 4.
    QTest::newRow("espanso: bad indentation") << "a.yml" << QByteArray("matches:\n  - trigger: a\n    replace: b\n   - trigger: c\n")
                                              << P::YamlSyntax << 4 << 0 << "";
    // Valid YAML that the subset does not cover gets an error of its own, apart from broken
    // syntax.
    QTest::newRow("espanso: anchors") << "a.yml" << QByteArray("matches:\n  - trigger: a\n    replace: &r b\n") << P::YamlUnsupported << 3
                                      << 0 << "";
    QTest::newRow("espanso: no matches") << "a.yml" << QByteArray("global_vars:\n  - name: x\n    type: echo\n") << P::NoMatches << 0 << 0
                                         << "";
    // The file is well-formed and has a match, but without a replacement text there is nothing to
    // make a prompt from, so the result is the same as with no matches at all.
    QTest::newRow("espanso: only forms") << "a.yml" << QByteArray("matches:\n  - trigger: a\n    form: b\n") << P::NoMatches << 0 << 0
                                         << "";
    QTest::newRow("espanso: key twice") << "a.yml" << QByteArray("matches:\n  - trigger: a\n    trigger: b\n") << P::YamlSyntax << 3 << 0
                                        << "";
    // 40 bytes cover the 30-byte local header, the 4-byte name and a little more. The central
    // directory and the end record are cut off.
    QTest::newRow("zip: damaged") << "a.zip" << zipOf({ { "a.md", "text" } }).left(40) << P::ArchiveDamaged << 0 << 0 << "";
    QTest::newRow("zip: no Markdown files") << "a.zip" << zipOf({ { "a.txt", "text" } }) << P::NoMarkdownFiles << 0 << 0 << "";
    // 17 MiB of spaces. The harmless entry before it must not get the blame, so the error has to
    // carry the name "bomb.md".
    QTest::newRow("zip: entry unpacks far beyond its size")
        << "a.zip" << zipOf({ { "small.md", "x" }, { "bomb.md", QByteArray(17 << 20, ' ') } }) << P::ArchiveTooLarge << 0 << 0 << "bomb.md";
    // The line is counted within the entry, whose full path in the archive is reported.
    QTest::newRow("zip: bad front matter inside") << "a.zip" << zipOf({ { "ok.md", "fine" }, { "dir/bad.md", "---\ntitle: x\n" } })
                                                  << P::FrontMatterUnclosed << 1 << 0 << "dir/bad.md";
    QByteArray lying = zipOf({ { "a.md", QByteArray(4000, 'a') } });
    // The central directory says the entry unpacks to 100 bytes; it holds 4000.
    const qsizetype central = lying.lastIndexOf("PK\x01\x02");
    // The unpacked size is four bytes, low byte first, at offset 24 of the central header. 4000 is
    // 0x0FA0, so changing the two low bytes to 100 and 0 is enough; the upper two are already
    // zero.
    lying[central + 24] = char(100);
    lying[central + 25] = 0;
    QTest::newRow("zip: entry larger than it says") << "a.zip" << lying << P::ArchiveDamaged << 0 << 0 << "a.md";
    QByteArray encrypted = zipOf({ { "a.md", "text" } });
    // Offset 8 of the central header holds the flags, whose lowest bit marks an encrypted entry.
    // The data itself stays unencrypted, so the refusal must come from the flag.
    encrypted[encrypted.lastIndexOf("PK\x01\x02") + 8] = 1;
    QTest::newRow("zip: encrypted") << "a.zip" << encrypted << P::ArchiveUnsupported << 0 << 0 << "a.md";
    QTest::newRow("unknown kind") << "notes.txt" << QByteArray("just some words\n") << P::UnknownFormat << 0 << 0 << "";
    QByteArray wide;
    // The loop includes its upper end and writes 1,048,577 names; "prompt" then adds one more. A
    // usable column at the very end must not save the table.
    for (int i = 0; i <= (1 << 20); ++i)
        wide += "c" + QByteArray::number(i) + ',';
    QTest::newRow("CSV: more columns than any table") << "a.csv" << (wide + "prompt\nx\n") << P::CsvTooManyColumns << 1 << 0 << "";
    // The match at the top is complete and the rest is empty lines, so nothing but the size can be
    // the reason for the refusal.
    QTest::newRow("espanso: larger than a match file")
        << "a.yml" << (QByteArray("matches:\n  - trigger: a\n    replace: b\n") + QByteArray(17 << 20, '\n')) << P::TooLarge << 0 << 0
        << "";
}

void TestLibraryFormats::refusesBadFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(LibraryFileProblem, problem);
    QFETCH(int, line);
    QFETCH(int, record);
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY(!read.ok);
    QVERIFY(read.prompts.isEmpty() || read.error.problem != LibraryFileProblem::None);
    QCOMPARE(read.error.problem, problem);
    QCOMPARE(read.error.line, line);
    QCOMPARE(read.error.record, record);
    QCOMPARE(read.error.entry, entry);
    // For an error inside an archive this is still the path of the archive; the entry is given
    // separately.
    QCOMPARE(read.error.file, path);
}

void TestLibraryFormats::errorTextNamesFileAndPlace()
{
    LibraryFileError error;
    error.file = QStringLiteral("/home/u/收藏 prompts.csv");
    error.line = 12;
    error.problem = LibraryFileProblem::CsvUnclosedQuote;
    // The message shows the file name without its folders, followed by the place. The same error
    // object serves both languages: false gives English, true Chinese.
    QCOMPARE(libraryFileErrorText(error, false), QStringLiteral("Cannot read “收藏 prompts.csv”, line 12: a quoted field is not closed."));
    QCOMPARE(libraryFileErrorText(error, true), QStringLiteral("无法读取“收藏 prompts.csv”（第 12 行）：带引号的字段没有结束。"));
    // Starts from a blank error, so the line number of the case before does not slip into this
    // message.
    error = {};
    error.file = QStringLiteral("/tmp/a.json");
    error.record = 3;
    error.problem = LibraryFileProblem::RecordNotObject;
    QCOMPARE(libraryFileErrorText(error, false), QStringLiteral("Cannot read “a.json”, entry 3: the entry is not an object."));
    QCOMPARE(libraryFileErrorText(error, true), QStringLiteral("无法读取“a.json”（第 3 条）：该条目不是对象。"));
    error = {};
    error.file = QStringLiteral("/tmp/p.zip");
    error.entry = QStringLiteral("dir/bad.md");
    error.line = 1;
    error.problem = LibraryFileProblem::FrontMatterUnclosed;
    // The entry is joined to the archive's name with a slash, as if the archive were a folder. The
    // comparison stops before the reason, so its wording may change freely.
    QVERIFY(libraryFileErrorText(error, false).startsWith(QStringLiteral("Cannot read “p.zip/dir/bad.md”, line 1: ")));
    // Every problem has a text in both languages.
    for (int p = int(LibraryFileProblem::CannotOpen); p <= int(LibraryFileProblem::WriteFailed); ++p) {
        // Walks the enum by number, so its values from CannotOpen to WriteFailed have to be
        // consecutive, and a problem added outside this range is not covered here.
        error.problem = LibraryFileProblem(p);
        // A problem without a text would leave nothing between the colon and the full stop. The
        // next line looks for the same gap in Chinese punctuation.
        QVERIFY(!libraryFileErrorText(error, false).endsWith(QStringLiteral(": .")));
        QVERIFY(!libraryFileErrorText(error, true).endsWith(QStringLiteral("：。")));
    }
}

void TestLibraryFormats::markdownFileNamesAreSafeAndDistinct()
{
    // The checks below refer to these prompts by index, so a new one belongs at the end of the
    // list.
    const QList<Prompt> prompts = { prompt("代码审查", "x"), prompt("a/b\\c", "x"), prompt("Twin", "x"), prompt("twin", "x"),
        prompt("Twin", "x"), prompt("", "x"), prompt("   ", "x"), prompt("..hidden", "x"), prompt("con", "x"),
        prompt("what? <why>: \"this\" | that*", "x"), prompt(QString(300, u'长'), QStringLiteral("x")),
        prompt(QStringLiteral("\uFEFF"), QStringLiteral("x")), prompt(QStringLiteral("\u202Egnp.exe"), QStringLiteral("x")),
        prompt("con.txt", "x"), prompt("CONIN$", "x"), prompt("COM1.md", "x"), prompt("lpt\u00b9 . notes", "x"),
        prompt(QStringLiteral("- . ") + QString(100, u'.') + QStringLiteral(" hidden?"), QStringLiteral("x")) };
    const QStringList names = formats::markdownFileNames(prompts);
    QCOMPARE(names.size(), prompts.size());
    QCOMPARE(names[0], QStringLiteral("代码审查.md"));
    QCOMPARE(names[2], QStringLiteral("Twin.md"));
    // Some file systems treat "Twin" and "twin" as one name, so the second gets a number although
    // it differs in case. The third, "Twin" again, gets 3.
    QCOMPARE(names[3], QStringLiteral("twin-2.md"));
    QCOMPARE(names[4], QStringLiteral("Twin-3.md"));
    // Titles with nothing usable in them fall back to "prompt" and share one count: the empty
    // title, the one of spaces and the lone byte-order mark become prompt, prompt-2 and prompt-3.
    QCOMPARE(names[5], QStringLiteral("prompt.md"));
    QCOMPARE(names[6], QStringLiteral("prompt-2.md"));
    QCOMPARE(names[8], QStringLiteral("con_.md"));
    QCOMPARE(names[11], QStringLiteral("prompt-3.md"));
    // The title begins with the mark that turns the reading direction, which would make a name
    // display backwards. It is removed and the rest is kept.
    QCOMPARE(names[12], QStringLiteral("gnp.exe.md"));
    // Windows takes these for devices, with any extension.
    QCOMPARE(names[13], QStringLiteral("con_.txt.md"));
    QCOMPARE(names[14], QStringLiteral("CONIN$_.md"));
    QCOMPARE(names[15], QStringLiteral("COM1_.md.md"));
    // Windows counts the superscript digit as a port number too. The underscore goes directly
    // behind the device name, before the space and the dot, since what follows does not make the
    // name an ordinary one.
    QCOMPARE(names[16], QString::fromUtf8("lpt\u00b9_ . notes.md"));
    // 105 characters of dashes, dots and spaces stand before "hidden?". They have to be dropped
    // before the name is shortened to its limit, or nothing of the word would be left. The
    // question mark becomes a dash.
    QCOMPARE(names[17], QStringLiteral("hidden-.md"));
    QSet<QString> lower;
    for (const QString &name : names) {
        QVERIFY2(name.endsWith(QStringLiteral(".md")), qPrintable(name));
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        // The slashes and the other characters that Windows does not allow in file names.
        for (const QChar c : QStringView(u"/\\:*?\"<>|"))
            QVERIFY2(!name.contains(c), qPrintable(name));
        // Counted in UTF-16 units with the extension included; the title of 300 characters puts
        // this to the test.
        QVERIFY(name.size() <= 90);
        lower.insert(name.toLower());
    }
    // Compared in lower case, so the names stay apart even where case is ignored.
    QCOMPARE(lower.size(), names.size());
}

void TestLibraryFormats::archiveNamesAreNeverPaths()
{
    // Names that climb out of a folder or are absolute only give titles; nothing is unpacked anywhere.
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("in/a.zip"), zipOf({ { "../../escape.md", "up" }, { "/abs/root.md", "abs" } }));
    const LibraryFileRead read = readLibraryFile(path, nowTime);
    QVERIFY(read.ok);
    // The title is the last part of the entry's name without ".md"; the folders before it have no
    // effect. The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(seen(read.prompts), (QList<Seen> { { "escape", "up", {}, false }, { "root", "abs", {}, false } }));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { QStringLiteral("in") });
    QCOMPARE(QDir(dir.filePath(QStringLiteral("in"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("a.zip") });
}

void TestLibraryFormats::writeRefusesOtherExtensionsAndKeepsOldFile()
{
    QTemporaryDir dir;
    // Markdown is written as a zip archive, so a path ending in .md is refused although such a
    // file can be read. The existing file must keep its bytes, which is checked after the refusal.
    const QString markdown = writeFile(dir, QStringLiteral("old.md"), "kept");
    const LibraryFileWrite refused = writeLibraryFile(markdown, { prompt("a", "b") });
    QVERIFY(!refused.ok);
    QCOMPARE(refused.problem.problem, LibraryFileProblem::WriteUnsupported);
    QFile old(markdown);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("kept"));

    // A folder where the file should go: nothing is written, and the failure is told.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    const LibraryFileWrite failed = writeLibraryFile(dir.filePath(QStringLiteral("taken.csv")), { prompt("a", "b") });
    QVERIFY(!failed.ok);
    QCOMPARE(failed.problem.problem, LibraryFileProblem::WriteFailed);
    QVERIFY(!failed.error.isEmpty());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.csv"))).isDir());
    // The folder "taken.csv" is not a file and so does not appear here. A temporary file left
    // behind by the failed write would.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("old.md") });
}

void TestLibraryFormats::yamlScalars_data()
{
    QTest::addColumn<QString>("yaml");
    QTest::addColumn<QString>("expected");
    // A space before "#" starts a comment, and the blanks in front of it are not part of the
    // value.
    QTest::newRow("plain with comment") << "v: plain text # note"
                                        << "plain text";
    // A colon divides key from value when a space follows it, so the second one here is ordinary
    // text.
    QTest::newRow("colon inside plain") << "v: a:b c"
                                        << "a:b c";
    QTest::newRow("double-quoted escapes") << "v: \"tab\\there\\n\\u4e2d\\\"\""
                                           << "tab\there\n中\"";
    QTest::newRow("single-quoted") << "v: 'it''s # not a comment'"
                                   << "it's # not a comment";
    // The first line sets the indentation of 2 that is removed from all lines. The second line has
    // 3 and keeps one space.
    QTest::newRow("literal keeps lines") << "v: |\n  a\n   b\n\n  c\n"
                                         << "a\n b\n\nc\n";
    // With "|-" the line ends after the text go away, the empty line included; with "|+" in the
    // next row they all stay.
    QTest::newRow("literal strip") << "v: |-\n  a\n\n"
                                   << "a";
    QTest::newRow("literal keep") << "v: |+\n  a\n\n"
                                  << "a\n\n";
    // A single line break folds into a space, giving "a b", while an empty line between two lines
    // becomes one line break.
    QTest::newRow("folded") << "v: >\n  a\n  b\n\n  c\n"
                            << "a b\nc\n";
    QTest::newRow("null") << "v: ~"
                          << "";
    QTest::newRow("list of scalars, one a block") << "v:\n  - |\n    a\n    b\n  - 'c'\n  - [d, \"e\"]\n"
                                                  << "a\nb\n|c|[d|e]";
    // The dashes stand in the same column as the key, which YAML allows. The list must then end at
    // "w", or that key would be lost or become an item.
    QTest::newRow("list aligned with its key") << "v:\n- x # note\n- y\nw: z"
                                               << "x|y";
}

void TestLibraryFormats::yamlScalars()
{
    QFETCH(QString, yaml);
    QFETCH(QString, expected);
    const yaml::Parsed parsed = yaml::parse(yaml);
    QVERIFY2(parsed.ok, qPrintable(parsed.detail));
    // The pointer leads into `parsed`, which therefore has to stay alive until the comparison. A
    // missing key gives null, which the next line catches.
    const yaml::Node *value = parsed.root.value(u"v");
    QVERIFY(value);
    // A list shows as its items between bars, a nested list in brackets.
    const auto shown = [](const yaml::Node &node, auto &self) -> QString {
        if (node.kind != yaml::Node::Kind::Sequence)
            return node.text;
        QStringList items;
        // Brackets are added around a list inside a list, not around the outermost one: a list
        // holding "c" and the list d, e shows as c|[d|e].
        for (const yaml::Node &item : node.items)
            items.append(item.kind == yaml::Node::Kind::Sequence ? u'[' + self(item, self) + u']' : self(item, self));
        return items.join(u'|');
    };
    // A lambda cannot name itself within its own initialiser, so it is handed to itself as the
    // second argument for the nested lists.
    QCOMPARE(shown(*value, shown), expected);
}

// Starts the tests with a QCoreApplication and no GUI, so no display is needed. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryFormats)
#include "tst_libraryformats.moc"
