// What the command line asks of a start: the window, the quick picker alone, or an end with an exit code.
#include "app/commandline.h"

#include <QTest>

#include <vector>

class TestCommandOptions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestCommandOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program starts
    QTest::addColumn<bool>("picker");

    QTest::newRow("nothing") << QStringList{} << -1 << false;
    QTest::newRow("--picker") << QStringList{QStringLiteral("--picker")} << -1 << true;
    QTest::newRow("--picker twice") << QStringList{QStringLiteral("--picker"), QStringLiteral("--picker")} << -1 << true;
    // "xcb" is the value of -platform and not a stray argument, unlike "now" in a later row, which
    // ends the start with 2.
    QTest::newRow("--picker beside Qt's options")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--picker"), QStringLiteral("-reverse")} << -1
        << true;
    // Options that end at once win over the picker: nothing is started for it.
    QTest::newRow("--picker --version") << QStringList{QStringLiteral("--picker"), QStringLiteral("--version")} << 0 << false;
    QTest::newRow("--help --picker") << QStringList{QStringLiteral("--help"), QStringLiteral("--picker")} << 0 << false;
    // The option takes no value, so this is a usage error with exit code 2, and the picker stays
    // off.
    QTest::newRow("--picker with a value") << QStringList{QStringLiteral("--picker=now")} << 2 << false;
    QTest::newRow("--picker and a stray argument") << QStringList{QStringLiteral("--picker"), QStringLiteral("now")} << 2 << false;
    QTest::newRow("-picker, as Qt's options are written") << QStringList{QStringLiteral("-picker")} << -1 << true;
}

void TestCommandOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, picker);

    // By convention argv[0] is the program's name, so the options under test start at index 1.
    arguments.prepend(QStringLiteral("lumarquill"));
    // Owns the characters that argv points to. It is filled completely before the pointers are
    // taken and must stay unchanged until parse has returned.
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    // C ends argv with a null pointer that argc does not count. For a lone --picker, argc is 2 and
    // argv has 3 entries, hence bytes.size() in the call below.
    argv.push_back(nullptr);

    const lumarquill::commandline::Parsed parsed = lumarquill::commandline::parse(int(bytes.size()), argv.data());
    // A missing exit code becomes -1, which keeps a normal start apart from an end with 0.
    QCOMPARE(parsed.exitCode.value_or(-1), exitCode);
    QCOMPARE(parsed.picker, picker);
}

QTEST_GUILESS_MAIN(TestCommandOptions)
#include "tst_commandoptions.moc"
