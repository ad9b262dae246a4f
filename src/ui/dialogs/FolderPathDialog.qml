import QtQuick
import QtQuick.Controls
import Lumarquill

// A folder that no file manager opened: its path, selectable as plain text, and Copy to take it elsewhere.
// Copy yields true; Close, Escape or a click beside it yield false.
AppDialog {
    id: dialog
    objectName: "folderPathDialog"

    required property DialogRequest request

    routeName: "dialog:FolderPathDialog"
    title: Strings.folderNotOpenedTitle
    cancelText: Strings.close
    confirmText: Strings.copy
    width: Math.min(560, parent.width - 48)

    Column {
        width: parent ? parent.width : implicitWidth
        spacing: 12

        AppLabel {
            width: parent.width
            text: Strings.folderNotOpenedMessage
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.onSurfaceVariant
        }
        TextEdit {
            objectName: "folderPath"
            width: parent.width
            text: dialog.request ? dialog.request.arguments.path : ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: 14
            color: Theme.colors.onSurface
            selectionColor: Theme.colors.primary
            selectedTextColor: Theme.colors.onPrimary
            Accessible.role: Accessible.EditableText
            Accessible.name: Strings.folderNotOpenedMessage
        }
    }

    onOpened: confirmButton.forceActiveFocus(Qt.TabFocusReason)
    onCancelPressed: close()
    onConfirmPressed: {
        request.accept(true)
        close()
    }
}
