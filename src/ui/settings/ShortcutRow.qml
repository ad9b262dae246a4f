import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The quick picker's global shortcut; under it, why it does not work when it does not.
ColumnLayout {
    spacing: 0

    SettingsRow {
        Layout.fillWidth: true
        rowName: "shortcut"
        label: Strings.pickerShortcutLabel

        ShortcutField { objectName: "shortcutField" }
    }
    Label {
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
}
