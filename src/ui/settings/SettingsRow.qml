import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// One row of the settings page: its label at the left edge, its controls at the right edge.
Item {
    id: row

    // Names the row's parts for tests and tools: "language", "version", "feedback".
    property string rowName
    property string label
    default property alias controls: controlsRow.data

    implicitHeight: Math.max(56, Math.max(labelText.implicitHeight, controlsRow.implicitHeight) + 16)
    implicitWidth: labelText.implicitWidth + 16 + controlsRow.implicitWidth

    AppLabel {
        id: labelText
        objectName: "settingsRowLabel:" + row.rowName
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font.pixelSize: 16
        font.weight: Font.Medium
        color: Theme.colors.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        id: controlsRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
