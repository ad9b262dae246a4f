#!/usr/bin/env bash
# Makes an installed tree (bin/lumarquill, share/...) run where no Qt is installed: copies in the Qt plugins,
# QML modules and translations the program loads at run time and every library they and the program need that
# a Debian desktop may lack, points each of them at lib/ with a run path relative to itself, and adds a qt.conf
# so Qt looks for its pieces in the tree rather than in the system.
# Usage: bundle-qt.sh <installed tree>
set -euo pipefail
app=$(cd "$1" && pwd)
arch=$(gcc -print-multiarch 2>/dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH)
qt=/usr/lib/$arch/qt6
translations=/usr/share/qt6/translations

# What Qt loads by name: the X11 platform (and offscreen, to run without a display), the Wayland platform with
# its desktop shell (xdg-shell), its window decorations (drawn by the client where the compositor draws none, as
# on GNOME) and its ways of handing buffers to the compositor, TLS for update downloads, SVG for the icons,
# input methods, network reachability.
plugins=(platforms/libqxcb.so platforms/libqoffscreen.so xcbglintegrations
    platforms/libqwayland-egl.so platforms/libqwayland-generic.so wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client wayland-graphics-integration-client
    imageformats/libqsvg.so iconengines tls networkinformation platforminputcontexts)
# The QML modules the screens import, with the ones those import in turn; only the Material style of Controls.
# Qt.labs.platform draws the tray icon; QtQuick.Shapes the busy indicator's arc; QtQuick.Dialogs the library
# file chooser, which lists folders with Qt.labs.folderlistmodel where the desktop offers no chooser of its own.
qml_modules=(QtQml QtQuick/qmldir QtQuick/libqtquick2plugin.so QtQuick/plugins.qmltypes QtQuick/Window
    QtQuick/Layouts QtQuick/Shapes QtQuick/Templates QtQuick/Controls Qt/labs/platform QtQuick/Dialogs
    Qt/labs/folderlistmodel)
unwanted_qml=(QtQuick/Controls/Fusion QtQuick/Controls/Imagine QtQuick/Controls/Universal QtQuick/Controls/designer
    QtQuick/Dialogs/quickimpl/qml/+Fusion QtQuick/Dialogs/quickimpl/qml/+Imagine QtQuick/Dialogs/quickimpl/qml/+Universal)
# Libraries carried along (Qt's Wayland client among them); everything else (C and C++ runtimes, X11, Wayland's
# own client libraries, OpenGL, fonts, GLib, D-Bus, TLS) is part of every Debian desktop and comes from the system.
bundled='^lib(Qt6|QCoro6|icu|double-conversion|md4c|b2\.|pcre2-16|simdjson|sodium|proxy|xcb-|xkbcommon-x11|gomp|ts\.|mtdev|pxbackend)'

mkdir -p "$app/lib" "$app/plugins" "$app/qml" "$app/translations"
for plugin in "${plugins[@]}"; do
    mkdir -p "$app/plugins/$(dirname "$plugin")"
    cp -a "$qt/plugins/$plugin" "$app/plugins/$(dirname "$plugin")/"
done
for module in "${qml_modules[@]}"; do
    mkdir -p "$app/qml/$(dirname "$module")"
    cp -a "$qt/qml/$module" "$app/qml/$(dirname "$module")/"
done
for module in "${unwanted_qml[@]}"; do
    rm -rf "${app:?}/qml/$module"
done
cp "$translations"/qtbase_zh_CN.qm "$translations"/qtdeclarative_zh_CN.qm "$app/translations/"

elves() { find "$app/bin/lumarquill" "$app/lib" "$app/plugins" "$app/qml" -type f \( -name '*.so*' -o -path '*/bin/*' \); }
# ldd lists the whole closure of each file, so one pass finds every library.
elves | while read -r elf; do
    ldd "$elf" 2>/dev/null | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }'
done | sort -u | while read -r name path; do
    if [[ $name =~ $bundled ]] && [ ! -e "$app/lib/$name" ]; then
        cp -L "$path" "$app/lib/$name"
    fi
done

# Each file finds lib/ relative to where it lies.
elves | while read -r elf; do
    chmod u+w "$elf"
    patchelf --set-rpath "\$ORIGIN/$(realpath --relative-to="$(dirname "$elf")" "$app/lib")" "$elf"
done

cat >"$app/bin/qt.conf" <<'CONF'
[Paths]
Prefix=..
Libraries=lib
Plugins=plugins
Qml2Imports=qml
QmlImports=qml
Translations=translations
CONF

# Nothing of the system's Qt may be left unresolved or borrowed.
missing=$(elves | while read -r elf; do { ldd "$elf" 2>/dev/null | grep 'not found' || true; } | sed "s|^|$elf: |"; done)
[ -z "$missing" ] || { echo "bundle-qt.sh: unresolved libraries:" >&2; echo "$missing" >&2; exit 1; }
