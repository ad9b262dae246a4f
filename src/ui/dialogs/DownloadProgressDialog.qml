import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Shown while an update downloads. Neither Escape nor a click beside it closes it; its one button cancels the
// download, and otherwise the update service closes it when the download ends.
AppDialog {
    id: dialog
    objectName: "downloadProgressDialog"

    required property DialogRequest request

    routeName: "dialog:DownloadProgressDialog"
    dismissible: false
    title: request ? request.arguments.title : ""
    width: Math.min(420, parent.width - 48)
    cancelText: request ? request.arguments.cancelLabel : ""
    // Closed here: the request, once answered, is gone before the service could close the dialog through it.
    onCancelPressed: {
        if (request)
            request.accept(true)
        dialog.close()
    }

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 20

        AppBusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: dialog.visible
            Accessible.role: Accessible.ProgressBar
            Accessible.name: dialog.title
        }
        AppLabel {
            objectName: "downloadProgressMessage"
            Layout.fillWidth: true
            text: dialog.request ? dialog.request.arguments.message : ""
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Connections {
        target: dialog.request
        function onCloseRequested() { dialog.close() }
    }

    // The footer's confirming button has nothing to confirm here.
    Component.onCompleted: confirmButton.visible = false
}
