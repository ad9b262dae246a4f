import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Tells that an update could not be downloaded or installed. OK, Escape or a click beside it close it.
AppDialog {
    id: dialog
    objectName: "downloadFailedDialog"

    required property DialogRequest request

    routeName: "dialog:DownloadFailedDialog"
    title: request ? request.arguments.title : ""
    cancelText: ""
    // English like the rest of the download dialogs.
    confirmText: "OK"
    width: Math.min(480, parent.width - 48)

    // In a layout, so the wrapped message's height does not feed back into the dialog's own.
    ColumnLayout {
        width: parent ? parent.width : implicitWidth

        AppLabel {
            objectName: "downloadFailedMessage"
            Layout.fillWidth: true
            text: dialog.request ? dialog.request.arguments.message : ""
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // OK holds the focus, so Enter or Space closes it.
    onOpened: confirmButton.forceActiveFocus(Qt.TabFocusReason)
    onConfirmPressed: close()
}
