import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Every keyboard shortcut of the window and of the quick picker, in the language shown.
AppDialog {
    id: dialog
    objectName: "shortcutsDialog"

    required property DialogRequest request

    routeName: "dialog:ShortcutsDialog"
    title: Strings.shortcutsTitle
    cancelText: ""
    confirmText: Strings.close
    width: Math.min(560, parent.width - 48)

    // The picker's own shortcut is the one set in the settings (none when it is not set).
    readonly property string pickerShortcut: request ? request.arguments.pickerShortcut ?? "" : ""
    readonly property var sections: [
        { heading: Strings.promptLibrary, rows: [
            { keys: "Ctrl+F", text: Strings.keyGoToSearch },
            { keys: "Esc", text: Strings.keyClearSearch },
            { keys: "↑ ↓", text: Strings.keyMoveCards },
            { keys: "Enter", text: Strings.keyCopyCard },
            { keys: "F2", text: Strings.keyEditCard },
            { keys: "Delete", text: Strings.keyDeleteCard },
            { keys: "Ctrl+N", text: Strings.keyNewPrompt },
            { keys: "Ctrl+Z", text: Strings.keyUndo },
            { keys: "Tab, Shift+Tab", text: Strings.keyTabWalk },
            { keys: "Ctrl+Enter", text: Strings.keyConfirmDialog },
            { keys: "Esc", text: Strings.keyCloseDialog },
            { keys: "Menu", text: Strings.keyFieldMenu },
            { keys: "↓, Enter", text: Strings.keyTakeRemembered },
            { keys: "F1, Ctrl+?", text: Strings.keyShowShortcuts },
            { keys: "Ctrl+Q", text: Strings.keyQuit }
        ] },
        { heading: Strings.quickPicker, rows: [{ keys: "Ctrl+K", text: Strings.keyOpenPickerHere }].concat(
            pickerShortcut.length > 0 ? [{ keys: pickerShortcut, text: Strings.keyOpenPicker }] : [], [
            // Two lines: the keys in one would run into the text beside them.
            { keys: "↑ ↓ PgUp PgDn\nHome End", text: Strings.keyPickerMove },
            { keys: "Enter", text: Strings.keyPickerCopy },
            { keys: "Ctrl+Enter", text: Strings.keyPickerCopyRaw },
            { keys: "↓, Enter", text: Strings.keyTakeRemembered },
            { keys: "Esc", text: Strings.keyPickerBack }
        ]) }
    ]

    Repeater {
        model: dialog.sections
        delegate: Column {
            id: section
            required property var modelData
            width: parent ? parent.width : implicitWidth
            spacing: 6
            bottomPadding: 12

            AppLabel {
                text: section.modelData.heading
                font.pixelSize: 16
                font.weight: 600
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: section.modelData.rows
                delegate: RowLayout {
                    required property var modelData
                    objectName: "shortcutRow"
                    width: section.width
                    spacing: 16
                    AppLabel {
                        objectName: "shortcutKeys"
                        Layout.preferredWidth: 120
                        text: modelData.keys
                        font.family: "monospace"
                        color: Theme.colors.primary
                    }
                    AppLabel {
                        objectName: "shortcutText"
                        Layout.fillWidth: true
                        text: modelData.text
                        wrapMode: Text.Wrap
                        color: Theme.colors.onSurfaceVariant
                    }
                }
            }
        }
    }

    onOpened: confirmButton.forceActiveFocus(Qt.TabFocusReason)
    onCancelPressed: close()
    onConfirmPressed: {
        request.accept(true)
        close()
    }
}
