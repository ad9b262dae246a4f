import QtQuick
import QtQuick.Controls
import Lumarquill

// Whether closing the window keeps the application running in the tray (off: closing ends it).
SettingsRow {
    rowName: "tray"
    label: Strings.keepInTray

    AppSwitch {
        objectName: "traySwitch"
        checked: ShellSettings.keepInTray
        onToggled: ShellSettings.keepInTray = checked
        Accessible.name: Strings.keepInTray
    }
}
