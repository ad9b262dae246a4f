import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The quick picker's global shortcut; under it, why it does not work when it does not, and on GNOME the offer to
// have GNOME keep it among its own keyboard shortcuts.
ColumnLayout {
    spacing: 0

    SettingsRow {
        Layout.fillWidth: true
        rowName: "shortcut"
        label: Strings.pickerShortcutLabel

        AppButton {
            objectName: "addToGnome"
            visible: ShellSettings.gnomeOffered && !ShellSettings.gnomeAdded
            enabled: ShellSettings.shortcut.length > 0 && !ShellSettings.gnomeBusy
            text: Strings.addToGnomeShortcuts
            Accessible.name: text
            onClicked: ShellSettings.addToGnome()
        }
        ShortcutField { objectName: "shortcutField" }
    }
    AppLabel {
        objectName: "shortcutProblem"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        visible: text.length > 0
        text: { Strings.language; return ShellSettings.shortcutProblem }
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: ShellSettings.shortcutsAvailable ? Theme.colors.error : Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppLabel {
        objectName: "gnomeStatus"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        visible: text.length > 0
        text: { Strings.language; return ShellSettings.gnomeStatus }
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: ShellSettings.gnomeStatusIsProblem ? Theme.colors.error : Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
