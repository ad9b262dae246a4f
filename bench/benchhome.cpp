/*
 * Lays out a temporary directory tree that stands in for a user's home, and composes the
 * environment that points a child process at it. The constructor does the disk work, and
 * environment() only builds strings from its path. benchHomeFor() hands out the same home for the
 * same count, so later runs meet the files earlier ones left.
 */
#include "benchhome.h"

#include "librarygenerator.h"

#include "store/promptdocument.h"

#include <QDir>
#include <QFile>

#include <map>
#include <memory>

extern char **environ;

namespace
{
QString keptHomes()
{
    return qEnvironmentVariable("LUMARQUILL_BENCH_KEEP_HOMES");
}
}

BenchHome::BenchHome(int count)
    : root(keptHomes().isEmpty() ? QDir::tempPath() + QStringLiteral("/lumarquill-bench-XXXXXX")
                                 : keptHomes() + QStringLiteral("/home-%1-XXXXXX").arg(count))
{
    // A kept home must outlive this object; otherwise QTemporaryDir deletes the tree when it is
    // destroyed.
    root.setAutoRemove(keptHomes().isEmpty());
    for (const char *folder : {"home/Documents", "config/Lumarquill", "data/lumarquill", "cache", "state", "runtime", "tmp"})
        QDir(root.path()).mkpath(QString::fromUtf8(folder));
    // The XDG rules want the runtime folder open to its owner alone, which mkpath() does not
    // ensure.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(root.filePath(QStringLiteral("config/Lumarquill/Lumarquill.conf")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[General]\nupdate.downloadAddress=https://127.0.0.1:9/Lumarquill-linux-v1.0.0.run\n");
    promptFile = root.filePath(QStringLiteral("data/lumarquill/prompts.json"));
    QFile file(promptFile);
    if (file.open(QIODevice::WriteOnly))
        fileBytes = file.write(lumarquill::promptdocument::encode(librarygenerator::generate(count)));
}

std::vector<std::string> BenchHome::environment(const std::vector<std::pair<std::string, std::string>> &display) const
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // Matched against the start of the whole NAME=value text: XDG_ drops the entire family,
        // while the equals sign in HOME= spares a longer name such as HOMEBREW_PREFIX.
        static const std::vector<std::string> replaced{"HOME=", "XDG_", "TMPDIR=", "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=",
                                                       "POSTHOG_", "DISABLE_POSTHOG=", "DISPLAY=", "WAYLAND_DISPLAY="};
        bool keep = true;
        for (const std::string &prefix : replaced)
            keep = keep && text.rfind(prefix, 0) != 0;
        if (keep)
            env.push_back(text);
    }
    const std::string base = root.path().toStdString();
    for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HOME", base + "/home"}, {"XDG_CONFIG_HOME", base + "/config"}, {"XDG_DATA_HOME", base + "/data"},
             {"XDG_CACHE_HOME", base + "/cache"}, {"XDG_STATE_HOME", base + "/state"}, {"XDG_RUNTIME_DIR", base + "/runtime"},
             {"TMPDIR", base + "/tmp"}, {"DISABLE_POSTHOG", "1"}, {"LUMARQUILL_STARTUP_TRACE", "1"}})
        env.push_back(name + '=' + value);
    for (const auto &[name, value] : display)
        env.push_back(name + '=' + value);
    return env;
}

BenchHome &benchHomeFor(int count)
{
    static std::map<int, std::unique_ptr<BenchHome>> homes;
    // A new count gets an empty pointer here, so the null test below marks its first use.
    std::unique_ptr<BenchHome> &home = homes[count];
    if (!home)
        home = std::make_unique<BenchHome>(count);
    return *home;
}
