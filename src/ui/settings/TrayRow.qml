import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Whether closing the window keeps the application running in the tray (off: closing ends it). Without a tray
// to come back from it shows off and cannot be turned on, and says why; the saved choice holds for when a tray
// appears.
SettingsRow {
    rowName: "tray"
    label: Strings.keepInTray

    AppLabel {
        objectName: "trayUnavailable"
        visible: !ShellSettings.trayAvailable
        Layout.maximumWidth: 280
        text: Strings.trayUnavailable
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppSwitch {
        objectName: "traySwitch"
        enabled: ShellSettings.trayAvailable
        checked: ShellSettings.hidesOnClose
        onToggled: ShellSettings.keepInTray = checked
        Accessible.name: Strings.keepInTray
        Accessible.description: ShellSettings.trayAvailable ? "" : Strings.trayUnavailable
    }
}
