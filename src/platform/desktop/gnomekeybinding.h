#pragma once

#include "platform/desktopkeybinding.h"

#include <QStringList>

#include <chrono>
#include <memory>

namespace lumarquill
{
class ProcessLauncher;

// GNOME's custom keyboard shortcuts (those of Settings → Keyboard → Custom Shortcuts), read and written with the
// gsettings command. Ours lives at a path of its own in the media-keys plugin's list; the other entries of the
// list are written back as they were. A combination is refused when another custom shortcut or a built-in one
// (media keys, window manager, shell, mutter) uses it.
class GnomeKeybinding : public DesktopKeybinding
{
public:
    static constexpr auto mediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr auto customSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr auto ourPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/lumarquill-picker/";
    static constexpr auto ourName = "Lumarquill quick picker";

    // gsettings: the program to run (found on PATH by name).
    explicit GnomeKeybinding(ProcessLauncher &launcher, QString gsettings = QStringLiteral("gsettings"));

    [[nodiscard]] QCoro::Task<State> state(QString sequence, QString command) override;
    [[nodiscard]] QCoro::Task<Answer> set(QString sequence, QString command) override;
    [[nodiscard]] QCoro::Task<Answer> remove() override;

    // The desktop runs the session's GNOME (XDG_CURRENT_DESKTOP names it, as "GNOME" or "ubuntu:GNOME").
    [[nodiscard]] static bool sessionIsGnome();

private:
    struct Run {
        bool ok = false;
        QByteArray output;
        QString error; // when not ok
    };
    QCoro::Task<Run> gsettings(QStringList arguments);
    // The custom list, or an error; the schema is missing when GNOME's settings daemon is not installed.
    QCoro::Task<Run> customList();
    // Who uses the combination already (a custom shortcut's name, or a built-in key's), empty when none does.
    QCoro::Task<Answer> findUser(QString canonical, QStringList customPaths);

    ProcessLauncher &m_launcher;
    QString m_program;
};
}
