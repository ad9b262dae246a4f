import QtQuick
import QtQuick.Controls
import Lumarquill

// Shows the quick picker's global shortcut and records a new one once asked to: a click, Enter or Space starts
// recording, the next key combination replaces it, Escape stops recording and keeps it, Backspace clears it.
// Focus alone never records (the next key pressed would be taken from every program), and leaving stops it.
Control {
    id: field

    // Listening for a combination: only after a click, Enter or Space on the field, and while it keeps the focus.
    property bool recording: false
    readonly property string shown: ShellSettings.shortcut.length > 0 ? ShellSettings.shortcut : Strings.shortcutNone

    implicitWidth: Math.max(180, label.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    focusPolicy: Qt.StrongFocus
    enabled: ShellSettings.shortcutEditable
    hoverEnabled: true

    onActiveFocusChanged: if (!activeFocus) recording = false

    contentItem: Text {
        id: label
        objectName: "shortcutFieldText"
        text: field.recording ? Strings.shortcutRecording : field.shown
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        font.weight: field.recording ? Font.Normal : Font.Medium
        color: field.enabled ? (field.recording ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface) : Theme.colors.outline
    }

    background: Rectangle {
        radius: 8
        color: field.recording ? Theme.colors.secondaryContainer : (field.hovered ? Theme.colors.surfaceContainerHigh : Theme.fieldBackground)
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.colors.primary : Theme.colors.outlineVariant
    }

    TapHandler {
        onTapped: {
            field.forceActiveFocus()
            field.recording = true
        }
    }

    // While recording, every combination is the field's, the window's own shortcuts included.
    Keys.onShortcutOverride: event => event.accepted = recording
    Keys.onPressed: event => {
        if (!recording) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                recording = true
                event.accepted = true
            }
            return
        }
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)) === 0
        if (plain && event.key === Qt.Key_Escape) {
            recording = false
            event.accepted = true
            return
        }
        if (plain && event.key === Qt.Key_Backspace) {
            ShellSettings.setShortcut("")
            recording = false
            event.accepted = true
            return
        }
        const sequence = ShellSettings.sequenceFor(event.key, event.modifiers)
        // Tab and other plain keys go on as usual: the focus can leave the field.
        if (sequence.length === 0) {
            if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                event.accepted = true
            return
        }
        ShellSettings.setShortcut(sequence)
        recording = false
        event.accepted = true
    }

    Accessible.role: Accessible.Button
    // A plain control has no role of its own to Qt, and puts that in place when assistive technology comes on.
    Accessible.onRoleChanged: Accessible.role = Accessible.Button
    Accessible.name: Strings.pickerShortcutLabel + ": " + label.text
    Accessible.description: Strings.shortcutFieldHelp
    Accessible.onPressAction: { forceActiveFocus(); recording = true }
}
