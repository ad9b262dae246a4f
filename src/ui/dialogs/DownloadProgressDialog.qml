import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Shown while an update downloads. It has no buttons and cannot be closed by the user; the update service
// closes it when the download ends.
AppDialog {
    id: dialog
    objectName: "downloadProgressDialog"

    required property DialogRequest request

    routeName: "dialog:DownloadProgressDialog"
    dismissible: false
    title: request ? request.arguments.title : ""
    width: Math.min(420, parent.width - 48)
    footer: null
    bottomPadding: 24

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 20

        AppBusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: dialog.visible
            Accessible.role: Accessible.ProgressBar
            Accessible.name: dialog.title
        }
        Label {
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
}
