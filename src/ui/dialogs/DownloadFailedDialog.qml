import QtQuick
import QtQuick.Controls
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

    Label {
        objectName: "downloadFailedMessage"
        width: parent ? parent.width : implicitWidth
        text: dialog.request ? dialog.request.arguments.message : ""
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    onConfirmPressed: close()
}
