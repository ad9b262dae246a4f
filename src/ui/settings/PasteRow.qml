import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Whether a prompt chosen in the quick picker is pasted into the window that had the focus (off: only copied).
// Under it, what that does to the clipboard, or why this desktop cannot do it.
ColumnLayout {
    spacing: 0

    SettingsRow {
        Layout.fillWidth: true
        rowName: "paste"
        label: Strings.pasteIntoPreviousWindow

        AppSwitch {
            objectName: "pasteSwitch"
            enabled: PickerPaste.available
            // Off where it cannot work, whatever was chosen on another desktop.
            checked: PickerPaste.enabled && PickerPaste.available
            onToggled: PickerPaste.enabled = checked
            Accessible.name: Strings.pasteIntoPreviousWindow
            Accessible.description: note.text
        }
    }
    AppLabel {
        id: note
        objectName: "pasteNote"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        text: { Strings.language; return PickerPaste.available ? Strings.pasteHelp : PickerPaste.problem }
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
