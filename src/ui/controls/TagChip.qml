import QtQuick
import QtQuick.Controls
import Lumarquill

// A small, inert chip showing one of a prompt's tags.
Rectangle {
    property alias text: label.text

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: 6
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant

    AppLabel {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 12
        color: Theme.colors.onSurfaceVariant
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
}
