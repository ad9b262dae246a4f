import QtQuick
import Lumarquill

// A file or folder dragged over the window: a hint says it can be dropped, and the drop opens its import preview.
DropArea {
    id: area
    objectName: "fileDropArea"

    keys: ["text/uri-list"]
    onEntered: drag => drag.accepted = drag.hasUrls
    onDropped: drop => {
        if (!drop.hasUrls)
            return
        const url = drop.urls[0]
        if (!url.toString().startsWith("file:"))
            return
        drop.acceptProposedAction()
        LibraryFiles.preview(url)
    }

    Rectangle {
        objectName: "fileDropHint"
        anchors.fill: parent
        anchors.margins: 12
        visible: area.containsDrag
        radius: 16
        color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.08)
        border.color: Theme.colors.primary
        border.width: 2

        AppLabel {
            anchors.centerIn: parent
            text: Strings.dropToImport
            font.pixelSize: 22
            color: Theme.colors.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
