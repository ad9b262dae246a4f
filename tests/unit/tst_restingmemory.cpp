// What the program gives back of its memory: the text of a library read in pieces, the room of the texts it
// decodes, and the pages of the font files it read once it rests.
#include "storetesthelpers.h"

#include "platform/restingmemory.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace storetest;

namespace
{
#ifdef Q_OS_LINUX
const qsizetype pageSize = qsizetype(sysconf(_SC_PAGESIZE));

// The pages between begin and end (whole pages only) that are resident now.
qsizetype residentPages(const char *begin, const char *end)
{
    const auto from = (reinterpret_cast<quintptr>(begin) + quintptr(pageSize) - 1) & ~quintptr(pageSize - 1);
    const auto to = reinterpret_cast<quintptr>(end) & ~quintptr(pageSize - 1);
    if (to <= from)
        return 0;
    std::vector<unsigned char> resident(size_t((to - from) / quintptr(pageSize)));
    if (mincore(reinterpret_cast<void *>(from), to - from, resident.data()) != 0)
        return -1;
    return std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
}

// The resident memory of this process's mapping that starts at address, in KiB (from /proc/self/smaps).
qint64 mappingRssKib(const void *address)
{
    // Read with stdio: the file reports no size, so QFile would find its end at once.
    std::FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return -1;
    const QByteArray start = QByteArray::number(quintptr(address), 16) + '-';
    bool inside = false;
    qint64 rss = -1;
    char text[4096];
    while (rss < 0 && std::fgets(text, sizeof text, smaps)) {
        const QByteArray line(text);
        // A mapping's first line starts with its range; the figures under it with their names.
        const qsizetype dash = line.indexOf('-');
        if (dash >= 0 && dash < line.indexOf(':'))
            inside = line.startsWith(start);
        else if (inside && line.startsWith("Rss:"))
            rss = line.mid(4).trimmed().split(' ').front().toLongLong();
    }
    std::fclose(smaps);
    return rss;
}

// A file of size bytes, mapped read-only and read through, so that all its pages are this process's.
struct MappedFile {
    MappedFile(const QString &path, qsizetype size) : size(size)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'f')) != size)
            return;
        file.close();
        const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY);
        void *mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        close(descriptor);
        if (mapped == MAP_FAILED)
            return;
        data = static_cast<const char *>(mapped);
        for (qsizetype at = 0; at < size; at += pageSize)
            sum += static_cast<const volatile char *>(data)[at];
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile()
    {
        if (data)
            munmap(const_cast<char *>(data), size_t(size));
    }

    qsizetype size;
    const char *data = nullptr;
    int sum = 0;
};

// The flags of this process's mapping that holds address (its "VmFlags" in /proc/self/smaps).
QByteArray mappingFlags(const void *address)
{
    std::FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return {};
    char *text = nullptr;
    size_t room = 0;
    bool inside = false;
    QByteArray flags;
    while (flags.isEmpty() && getline(&text, &room, smaps) > 0) {
        unsigned long long begin = 0, end = 0;
        char dash = 0;
        if (std::sscanf(text, "%llx%c%llx ", &begin, &dash, &end) == 3 && dash == '-')
            inside = begin <= quintptr(address) && quintptr(address) < end;
        else if (inside && std::strncmp(text, "VmFlags:", 8) == 0)
            flags = QByteArray(text + 8).trimmed();
    }
    std::free(text);
    std::fclose(smaps);
    return flags;
}

// A library of count prompts whose texts are long enough to fill megabytes.
QList<Prompt> longPrompts(int count)
{
    QList<Prompt> prompts;
    for (int i = 0; i < count; ++i)
        prompts.append(makePrompt(QStringLiteral("id-%1").arg(i), QStringLiteral("标题 %1").arg(i), { QStringLiteral("写作") }, false,
            QStringLiteral("Write a short story about {topic}. 写一个故事。").repeated(20 + i % 7)));
    return prompts;
}
#endif
}

class TestRestingMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A piece of a large library read through gives back all of its bytes but the first, not only the whole
    // huge pages behind the reading: the last megabytes of every piece would otherwise stay until all are read.
    void readTextIsGivenBackToItsEnd_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("under a megabyte") << 200;
        QTest::newRow("a few megabytes") << 1500;
        QTest::newRow("past several huge pages") << 6000;
    }
    void readTextIsGivenBackToItsEnd()
    {
#ifdef Q_OS_LINUX
        QFETCH(int, count);
        const QList<Prompt> prompts = longPrompts(count);
        const QByteArray text = promptdocument::encode(prompts);
        const qsizetype readable = text.size() + JsonText::padding;
        void *mapped = mmap(nullptr, size_t(readable), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        char *data = static_cast<char *>(mapped);
        std::memcpy(data, text.constData(), size_t(text.size()));
        std::memset(data + text.size(), 0, size_t(JsonText::padding));

        const promptdocument::Decoded decoded = promptdocument::decode(
            data, text.size(), readable, stamp(2024, 3, 9, 14, 5, 31), promptdocument::Mode::KeepReadPrompts, data + JsonText::padding);
        QVERIFY(!decoded.error);
        QCOMPARE(decoded.prompts.size(), prompts.size());
        QCOMPARE(decoded.prompts.last(), prompts.last());
        QCOMPARE(residentPages(data + JsonText::padding, data + text.size()), qsizetype(0));
        // Without a place to give back from, the bytes stay.
        std::memcpy(data, text.constData(), size_t(text.size()));
        const promptdocument::Decoded kept
            = promptdocument::decode(data, text.size(), readable, stamp(2024, 3, 9, 14, 5, 31), promptdocument::Mode::KeepReadPrompts);
        QCOMPARE(kept.prompts.size(), prompts.size());
        QVERIFY(residentPages(data + JsonText::padding, data + text.size()) > 0);
        munmap(mapped, size_t(readable));
#else
        QSKIP("gives memory back on Linux only");
#endif
    }

    // A decoded text takes the room it needs and no more: a library holds hundreds of thousands of them.
    void decodedTextsHoldNoSpareRoom_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("ASCII just under a power of two") << QStringLiteral("a").repeated(1900);
        QTest::newRow("ASCII just over one") << QStringLiteral("b").repeated(1030);
        QTest::newRow("Chinese") << QStringLiteral("写作助手").repeated(240);
        QTest::newRow("mixed with a line feed") << QStringLiteral("Review 代码\n").repeated(90);
        QTest::newRow("short") << QStringLiteral("hi");
        QTest::newRow("beyond U+FFFF, two units each") << QStringLiteral("写😀a\U0001F600").repeated(150);
    }
    void decodedTextsHoldNoSpareRoom()
    {
        QFETCH(QString, content);
        const Prompt original(QStringLiteral("p1"), QStringLiteral("Title"), content, {}, stamp(2024, 3, 5, 14, 7, 9), std::nullopt, false);
        const QList<Prompt> one { original };
        const promptdocument::Decoded decoded = promptdocument::decode(
            JsonText(QByteArrayView(promptdocument::encode(one))), stamp(2024, 3, 9, 14, 5, 31), promptdocument::Mode::AllOrNothing);
        QCOMPARE(decoded.prompts.size(), qsizetype(1));
        const QString &read = decoded.prompts.front().content();
        QCOMPARE(read, content);
        // An escape ("\n") is two bytes for one character: the room is counted from the bytes.
        const qsizetype escapes = content.count(u'\n');
        QVERIFY2(read.capacity() <= read.size() + escapes,
            qPrintable(QStringLiteral("%1 characters in room for %2").arg(read.size()).arg(read.capacity())));
    }

    // At rest, the pages of a font file read so far go back to the system and come again when read; the pages
    // of other files stay.
    void fontFilePagesAreGivenBack()
    {
#ifdef Q_OS_LINUX
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const qsizetype size = 64 * pageSize;
        MappedFile font(folder.filePath(QStringLiteral("Face-Regular.TTC")), size);
        MappedFile other(folder.filePath(QStringLiteral("notes.txt")), size);
        QVERIFY(font.data && other.data);
        QVERIFY2(mappingRssKib(font.data) >= size / 1024, qPrintable(QString::number(mappingRssKib(font.data))));
        QVERIFY2(mappingRssKib(other.data) >= size / 1024, qPrintable(QString::number(mappingRssKib(other.data))));

        restingmemory::release();
        QCOMPARE(mappingRssKib(font.data), qint64(0));
        QVERIFY(mappingRssKib(other.data) >= size / 1024);
        int sum = 0;
        for (qsizetype at = 0; at < size; at += pageSize)
            sum += font.data[at];
        QCOMPARE(sum, font.sum);
#else
        QSKIP("font files are mapped by the system's font library on Linux only");
#endif
    }

    // Whether a library's records are given huge pages depends on the size of its text, not on the size of the
    // pieces it is read in, whose number follows the processors: on a larger machine a text of 30 MB is read in
    // pieces smaller than that threshold. A smaller library's records keep the allocator's small pages.
    void recordsGetHugePagesByTheTextsSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("huge");
        QTest::newRow("10 MB") << 9000 << false;
        QTest::newRow("30 MB") << 27000 << true;
    }
    void recordsGetHugePagesByTheTextsSize()
    {
#ifdef Q_OS_LINUX
        if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("the system has no huge pages for a program's heap");
        QFETCH(int, count);
        QFETCH(bool, huge);
        const QList<Prompt> prompts = longPrompts(count);
        const QByteArray text = promptdocument::encode(prompts);
        QVERIFY2(huge == (text.size() >= 24 * 1024 * 1024), qPrintable(QString::number(text.size())));
        // Six readers, as on a machine of six processors or more.
        QThreadPool::globalInstance()->setMaxThreadCount(6);
        const std::optional<promptdocument::Decoded> decoded = promptdocument::decodeInPieces(
            JsonText(QByteArrayView(text)), stamp(2024, 3, 9, 14, 5, 31), promptdocument::Mode::KeepReadPrompts);
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
        QVERIFY(decoded && !decoded->error);
        QCOMPARE(decoded->prompts.size(), prompts.size());
        QCOMPARE(decoded->prompts.last(), prompts.last());
        const QByteArray flags = mappingFlags(decoded->prompts.front().content().constData());
        QVERIFY(!flags.isEmpty());
        QVERIFY2(flags.split(' ').contains("hg") == huge, flags.constData());
#else
        QSKIP("huge pages are asked for on Linux only");
#endif
    }

    // A line of the process's memory map is as long as its path, more than any fixed buffer holds. A font file
    // whose path runs past such a buffer, and whose name reads like a line of the map naming other memory, leaves
    // that memory as it is.
    void aLongFontPathNamesNoOtherMemory()
    {
#ifdef Q_OS_LINUX
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto *held = static_cast<char *>(mmap(nullptr, size_t(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(held != MAP_FAILED);
        std::memset(held, 'h', size_t(pageSize));
        const QString lookalike = QStringLiteral("%1-%2 r--p 00000000 00:00 0 face.ttf")
                                      .arg(quintptr(held), 0, 16)
                                      .arg(quintptr(held) + quintptr(pageSize), 0, 16);
        // Folders deep enough that the map's line of the file is cut right before its name by a 4 KiB buffer.
        QString deep = folder.path();
        if (deep.size() > 3800)
            QSKIP("the temporary folder's path leaves no room for the folders");
        while (deep.size() + 21 <= 3900)
            deep += u'/' + QString(20, u'd');
        QString last = deep + QStringLiteral("/e");
        QVERIFY(QDir().mkpath(last));
        const auto nameAt = [&](const QString &path) -> qsizetype {
            std::FILE *maps = std::fopen("/proc/self/maps", "r");
            char *line = nullptr;
            size_t room = 0;
            qsizetype at = -1;
            while (maps && at < 0 && getline(&line, &room, maps) > 0) {
                const QByteArray text(line);
                if (text.contains(QFile::encodeName(path)))
                    at = text.indexOf('/') + QFile::encodeName(path).size() - lookalike.size();
            }
            std::free(line);
            if (maps)
                std::fclose(maps);
            return at;
        };
        MappedFile font(last + u'/' + lookalike, 4 * pageSize);
        QVERIFY(font.data);
        const qsizetype shift = 4095 - nameAt(last + u'/' + lookalike);
        QVERIFY2(shift >= 0 && shift < 250, qPrintable(QString::number(shift)));
        const QString renamed = last + QString(shift, u'e');
        QVERIFY(QDir().rename(last, renamed));
        QCOMPARE(nameAt(renamed + u'/' + lookalike), qsizetype(4095));

        restingmemory::release();
        QCOMPARE(QByteArray(held, pageSize), QByteArray(pageSize, 'h'));
        int sum = 0;
        for (qsizetype at = 0; at < font.size; at += pageSize)
            sum += font.data[at];
        QCOMPARE(sum, font.sum);
        munmap(held, size_t(pageSize));
#else
        QSKIP("font files are mapped by the system's font library on Linux only");
#endif
    }
};

QTEST_GUILESS_MAIN(TestRestingMemory)
#include "tst_restingmemory.moc"
