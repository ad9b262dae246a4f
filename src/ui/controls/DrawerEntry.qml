import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Lumarquill

// One entry of the navigation drawer, highlighted while its page is shown.
ItemDelegate {
    id: entry

    property string iconName
    property bool selected: false

    Layout.fillWidth: true
    Layout.leftMargin: 12
    Layout.rightMargin: 12
    Layout.topMargin: 4
    implicitHeight: 56
    leftPadding: 16
    rightPadding: 24
    spacing: 12
    highlighted: selected
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 14
    font.weight: Font.Medium
    icon.source: "qrc:/qt/qml/Lumarquill/icons/" + iconName + ".svg"
    icon.color: selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant

    contentItem: IconLabel {
        spacing: entry.spacing
        alignment: Qt.AlignLeft | Qt.AlignVCenter
        icon: entry.icon
        text: entry.text
        font: entry.font
        color: entry.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
    }
    background: Rectangle {
        radius: 28
        color: entry.selected ? Theme.colors.secondaryContainer : (entry.hovered ? Theme.colors.surfaceContainerHigh : "transparent")
        border.width: entry.visualFocus || (entry.activeFocus && FocusVisibility.keyboard) ? 2 : 0
        border.color: Theme.colors.primary
    }

    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selected: selected
    Accessible.onPressAction: entry.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
