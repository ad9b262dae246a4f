/*
 * Keeps one custom shortcut of ours in GNOME's settings by running the gsettings program, and
 * finds out who else uses a combination. GNOME's custom-keybindings list names the path of each
 * custom entry; our path being in it is what counts as present. The methods state, set and remove
 * each read that list first, and the latter two write it back with the other paths untouched.
 * Every run goes through gsettings(), which turns a failed start or exit code into a Run with its
 * error text. Steps are awaited one after another, because their order matters to GNOME.
 */
#include "gnomekeybinding.h"
#include "gnomeaccelerator.h"

#include "platform/processlauncher.h"

namespace lumarquill
{
namespace
{
using namespace std::chrono_literals;

// gsettings answers at once; a store that hangs (a stuck dconf service) is given up on.
constexpr std::chrono::milliseconds gsettingsTimeout = 10s;

// The built-in keybinding schemas whose keys hold combinations; those not installed are skipped.
constexpr const char *builtInSchemas[] = {
    "org.gnome.settings-daemon.plugins.media-keys", "org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings",
    "org.gnome.mutter.keybindings", "org.gnome.mutter.wayland.keybindings",
};

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// The custom schema has no fixed path, so gsettings must be told which entry is meant, as
// "schema:path".
QString customAt(const QString &path)
{
    return latin1(GnomeKeybinding::customSchema) + u':' + path;
}

QString firstLine(const QByteArray &text)
{
    return QString::fromUtf8(text).trimmed().section(u'\n', 0, 0);
}
}

GnomeKeybinding::GnomeKeybinding(ProcessLauncher &launcher, QString gsettings)
    : m_launcher(launcher)
    , m_program(std::move(gsettings))
{
}

bool GnomeKeybinding::sessionIsGnome()
{
    // The variable is a list: "ubuntu:GNOME" matches by its second entry. Whole entries are
    // compared, and an unset variable gives none and so false.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return std::any_of(desktops.begin(), desktops.end(),
                       [](const QString &desktop) { return desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0; });
}

// The arguments are taken by value: the coroutine must own them while it is suspended.
QCoro::Task<GnomeKeybinding::Run> GnomeKeybinding::gsettings(QStringList arguments)
{
    const std::optional<ProcessLauncher::Output> output = co_await m_launcher.capture(m_program, arguments, gsettingsTimeout);
    if (!output)
        co_return Run{.ok = false, .output = {}, .error = m_launcher.lastError()};
    // A non-zero exit is a failure even if something was printed. The first line of standard error
    // becomes the message, or the exit code when nothing was said.
    if (output->exitCode != 0) {
        const QString said = firstLine(output->standardError);
        co_return Run{.ok = false, .output = {}, .error = said.isEmpty() ? QStringLiteral("gsettings ended with %1").arg(output->exitCode) : said};
    }
    co_return Run{.ok = true, .output = output->standardOutput, .error = {}};
}

QCoro::Task<GnomeKeybinding::Run> GnomeKeybinding::customList()
{
    const QStringList getList{QStringLiteral("get"), latin1(mediaKeysSchema), QStringLiteral("custom-keybindings")};
    co_return co_await gsettings(getList);
}

// The list alone decides whether the shortcut is present; the entry's own keys decide only whether
// it matches.
QCoro::Task<DesktopKeybinding::State> GnomeKeybinding::state(QString sequence, QString command)
{
    const Run list = co_await customList();
    if (!list.ok)
        co_return State{};
    if (!gnomeaccelerator::strings(list.output).contains(latin1(ourPath)))
        co_return State{.available = true, .present = false, .matches = false};
    const QStringList getBinding{QStringLiteral("get"), customAt(latin1(ourPath)), QStringLiteral("binding")};
    const Run binding = co_await gsettings(getBinding);
    const QStringList getCommand{QStringLiteral("get"), customAt(latin1(ourPath)), QStringLiteral("command")};
    const Run ran = co_await gsettings(getCommand);
    const QStringList bound = gnomeaccelerator::strings(binding.output);
    const std::optional<QString> wanted = gnomeaccelerator::fromPortable(sequence);
    // Compared in canonical form, since the person may have changed the binding in GNOME's
    // settings, where it can be spelled differently. A cleared binding reads as one empty string,
    // whose canonical form is empty and never equals that of a wanted combination.
    const bool sameKeys = binding.ok && !bound.isEmpty() && wanted
        && gnomeaccelerator::canonical(bound.constFirst()) == gnomeaccelerator::canonical(*wanted);
    const bool sameCommand = ran.ok && gnomeaccelerator::strings(ran.output) == QStringList{command};
    co_return State{.available = true, .present = true, .matches = sameKeys && sameCommand};
}

// Looks for another owner of the combination: the custom shortcuts first, then the built-in
// schemas. Done means that none was found, InUse carries the owner's name. The argument must be a
// canonical form that is not empty, because disabled bindings also reduce to empty text and would
// match it.
QCoro::Task<DesktopKeybinding::Answer> GnomeKeybinding::findUser(QString canonical, QStringList customPaths)
{
    for (const QString &path : customPaths) {
        // Our own entry is no conflict; otherwise setting the same combination a second time would
        // be refused.
        if (path == latin1(ourPath))
            continue;
        const QStringList getBinding{QStringLiteral("get"), customAt(path), QStringLiteral("binding")};
        const Run binding = co_await gsettings(getBinding);
        const QStringList bound = gnomeaccelerator::strings(binding.output);
        if (!binding.ok || bound.isEmpty() || gnomeaccelerator::canonical(bound.constFirst()) != canonical)
            continue;
        const QStringList getName{QStringLiteral("get"), customAt(path), QStringLiteral("name")};
        const Run name = co_await gsettings(getName);
        const QStringList names = gnomeaccelerator::strings(name.output);
        // value(0) is empty both for a name that could not be read and for a blank one; the path
        // then stands in.
        co_return Answer{.result = Result::InUse, .detail = names.value(0).isEmpty() ? path : names.constFirst()};
    }
    const QStringList listSchemas{QStringLiteral("list-schemas")};
    const Run schemas = co_await gsettings(listSchemas);
    const QStringList installed = QString::fromUtf8(schemas.output).split(u'\n', Qt::SkipEmptyParts);
    for (const char *schema : builtInSchemas) {
        if (!installed.contains(latin1(schema)))
            continue;
        const QStringList listKeys{QStringLiteral("list-recursively"), latin1(schema)};
        const Run keys = co_await gsettings(listKeys);
        // One line per key: "<schema> <key> <value>".
        for (const QByteArray &line : keys.output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // The custom-keybindings key holds paths, not combinations, and its entries were
            // searched above.
            if (parts.size() < 3 || parts.at(1) == "custom-keybindings")
                continue;
            // A value can hold spaces itself, so it is cut from the line and not taken from the
            // parts. With a schema of 28 characters and a key of 17, it starts at 28 + 17 + 2 =
            // 47, the 2 being the separating spaces.
            const QByteArray value = line.mid(parts.at(0).size() + parts.at(1).size() + 2);
            for (const QString &accelerator : gnomeaccelerator::strings(value)) {
                if (gnomeaccelerator::canonical(accelerator) == canonical)
                    co_return Answer{.result = Result::InUse, .detail = QString::fromUtf8(parts.at(1))};
            }
        }
    }
    co_return Answer{.result = Result::Done, .detail = {}};
}

// Everything that can refuse the combination comes before the first write, so Unexpressible and
// InUse leave the settings as they were.
QCoro::Task<DesktopKeybinding::Answer> GnomeKeybinding::set(QString sequence, QString command)
{
    const std::optional<QString> accelerator = gnomeaccelerator::fromPortable(sequence);
    if (!accelerator)
        co_return Answer{.result = Result::Unexpressible, .detail = {}};
    const Run list = co_await customList();
    if (!list.ok)
        co_return Answer{.result = Result::Failed, .detail = list.error};
    QStringList paths = gnomeaccelerator::strings(list.output);
    const Answer user = co_await findUser(gnomeaccelerator::canonical(*accelerator), paths);
    if (user.result != Result::Done)
        co_return user;

    // The entry first, then the list: GNOME only looks at entries the list names.
    const QString at = customAt(latin1(ourPath));
    const QList<std::pair<QString, QString>> entry{{QStringLiteral("name"), latin1(ourName)}, {QStringLiteral("command"), command},
                                                   {QStringLiteral("binding"), *accelerator}};
    for (const auto &[key, value] : entry) {
        // gsettings parses the value as GVariant text; quoting keeps a command with quotes or
        // backslashes intact.
        const QStringList setKey{QStringLiteral("set"), at, key, gnomeaccelerator::literal(value)};
        const Run written = co_await gsettings(setKey);
        // Keys written before the failure stay. On a first set the list does not name the entry
        // yet, so GNOME ignores the partial entry.
        if (!written.ok)
            co_return Answer{.result = Result::Failed, .detail = written.error};
    }
    // When the path is already listed, changing the entry is enough, and the path must not be
    // added twice. Otherwise the whole list is written, since setting the key replaces it.
    if (!paths.contains(latin1(ourPath))) {
        paths.append(latin1(ourPath));
        const QStringList setList{QStringLiteral("set"), latin1(mediaKeysSchema), QStringLiteral("custom-keybindings"),
                                  gnomeaccelerator::listLiteral(paths)};
        const Run written = co_await gsettings(setList);
        if (!written.ok)
            co_return Answer{.result = Result::Failed, .detail = written.error};
    }
    co_return Answer{.result = Result::Done, .detail = {}};
}

// Also succeeds when the shortcut is not listed: the list is then left alone, but the entry is
// still reset, which clears what a set that stopped halfway left behind.
QCoro::Task<DesktopKeybinding::Answer> GnomeKeybinding::remove()
{
    const Run list = co_await customList();
    if (!list.ok)
        co_return Answer{.result = Result::Failed, .detail = list.error};
    QStringList paths = gnomeaccelerator::strings(list.output);
    // The list first, so GNOME lets go of the combination before its entry is emptied.
    if (paths.removeAll(latin1(ourPath)) > 0) {
        const QStringList setList{QStringLiteral("set"), latin1(mediaKeysSchema), QStringLiteral("custom-keybindings"),
                                  gnomeaccelerator::listLiteral(paths)};
        const Run written = co_await gsettings(setList);
        // Stops before the reset: the list still names our entry, which therefore keeps its
        // contents.
        if (!written.ok)
            co_return Answer{.result = Result::Failed, .detail = written.error};
    }
    const QStringList resetOurs{QStringLiteral("reset-recursively"), customAt(latin1(ourPath))};
    const Run reset = co_await gsettings(resetOurs);
    if (!reset.ok)
        co_return Answer{.result = Result::Failed, .detail = reset.error};
    co_return Answer{.result = Result::Done, .detail = {}};
}
}
