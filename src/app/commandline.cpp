/*
 * Builds a Parsed from argv with a parser that needs no application object. Input passes through a
 * fixed series of checks, and the first that ends the run prints its text and returns an exit
 * code: 2 with a message on stderr for a mistake, 0 with text on stdout for help or version.
 * Whatever passes them all comes back with no exit code and at most one of the picker, import and
 * export requests, which the caller then acts on.
 */
#include "commandline.h"

#include "productversion.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace lumarquill::commandline
{
namespace
{
// The options QGuiApplication and Qt Quick take from the command line themselves; they are known to the parser
// only so that they are not refused, and stay out of the help text.
void addQtOptions(QCommandLineParser &parser)
{
    static const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                                            "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title",
                                            "display", "name", "session", "style", "stylesheet", "fontengine"};
    static const char *const flags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};
    for (const char *name : withValue) {
        // The value name makes the parser take the next argument along: "-platform offscreen" is
        // consumed whole. Without it "offscreen" would be left as a positional argument and the
        // launch refused with 2.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        // No value name here, or "-reverse --picker" would swallow "--picker" as the value.
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Writes the text as it stands, so callers bring their own line break. The flush puts it out
// before the process ends.
void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
}

// argv is only read, so the application object created later still finds Qt's options in it.
Parsed parse(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The parser skips the first element as the program's name and needs it to be there, even when
    // argc is 0.
    if (arguments.isEmpty())
        arguments.append(QStringLiteral("lumarquill"));

    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform offscreen"), so single-dash words are never read as
    // bundles of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Lumarquill keeps a personal library of prompts for AI chat tools.\n"
                       "Started without options it opens its window (or brings the running one to the front); Qt's own options (such as -platform or -style) "
                       "are passed on to Qt."));
    // Not addHelpOption(): its --help-all would list Qt's options as if they were ours.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption picker(QStringLiteral("picker"),
                                    QStringLiteral("Opens the quick picker: in the running Lumarquill, or in a new start whose "
                                                   "library window stays closed until asked for. Bind a desktop shortcut to it."));
    parser.addOption(picker);
    const QCommandLineOption importFile(QStringLiteral("import"),
        QStringLiteral("Shows what FILE holds (a Lumarquill export or prompts.json, a JSON array of {\"act\", \"prompt\"} or "
                       "{\"title\", \"content\"} objects, a CSV with a header row, a Markdown file, a folder or .zip of them, an "
                       "espanso match file) in the running Lumarquill, or in a new start, and asks what to do with it: \"Add to "
                       "library\" adds the prompts whose id is new and, for an id the library has, keeps the version changed "
                       "last; \"Replace library\" puts the file's prompts in place of the library, which is kept as a copy "
                       "first and comes back with Undo. Nothing changes before you choose."),
        QStringLiteral("FILE"));
    parser.addOption(importFile);
    const QCommandLineOption exportFile(QStringLiteral("export"),
        QStringLiteral("Writes the library to FILE, in the kind its extension names: .json (Lumarquill's own JSON), .csv "
                       "(columns title,content,tags,favorite,createdAt,updatedAt) or .zip (one Markdown file per prompt, with "
                       "front matter). The running Lumarquill writes its library; without one, the prompt file is read. "
                       "Prints what was written; exits with 1 when it failed."),
        QStringLiteral("FILE"));
    parser.addOption(exportFile);
    addQtOptions(parser);

    // parse() only reports, where process() would end the program itself. An unknown option or a
    // trailing "--import" with no value fails here.
    if (!parser.parse(arguments)) {
        print(stderr, QStringLiteral("lumarquill: %1\nTry 'lumarquill --help' for the options.\n").arg(parser.errorText()));
        return {.exitCode = 2};
    }
    // Checked before help, so "lumarquill notes.csv --help" is refused with 2. A bare file name is
    // not taken as an import.
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("lumarquill: unexpected argument '%1'\nTry 'lumarquill --help' for the options.\n")
                          .arg(parser.positionalArguments().constFirst()));
        return {.exitCode = 2};
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        print(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("lumarquill")));
        return {.exitCode = 0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("Lumarquill %1\n").arg(QString::fromUtf8(build::productVersion)));
        return {.exitCode = 0};
    }
    // Counts kinds of command, not occurrences: "--picker --export a.csv" gives 2 and is refused,
    // while "--import a.csv --import b.csv" gives 1 and the last value is used.
    const int commands = int(parser.isSet(picker)) + int(parser.isSet(importFile)) + int(parser.isSet(exportFile));
    if (commands > 1) {
        print(stderr,
            QStringLiteral("lumarquill: --picker, --import and --export cannot be combined\nTry 'lumarquill --help' for the options.\n"));
        return { .exitCode = 2 };
    }
    // An empty value (a script's unset variable) names no file: it is refused rather than taken as a plain start.
    for (const QCommandLineOption *option : { &importFile, &exportFile }) {
        // isSet() tells an empty value from an absent option, since value() is empty for both.
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            print(stderr,
                QStringLiteral("lumarquill: --%1 needs a file name\nTry 'lumarquill --help' for the options.\n")
                    .arg(option->names().constFirst()));
            return { .exitCode = 2 };
        }
    }
    // The running instance may work in another folder: it is handed the file as this launch names it.
    const auto absolute = [&parser](const QCommandLineOption &option) {
        // An empty string means the option was not given, which is what the caller tests. The file
        // need not exist: "new.csv" started from /tmp/work becomes "/tmp/work/new.csv", as an
        // export needs.
        return parser.isSet(option) ? QFileInfo(parser.value(option)).absoluteFilePath() : QString();
    };
    // exitCode stays unset, which tells the caller to go on; with no command set either, this is a
    // plain start.
    return { .picker = parser.isSet(picker), .importFile = absolute(importFile), .exportFile = absolute(exportFile) };
}
}
