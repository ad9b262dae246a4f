import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumarquill

// A chip that shows whether it is selected. Pressing it only reports the press; what the press does is
// decided by the owner, whatever the chip showed.
AbstractButton {
    id: chip

    property bool selected: false

    implicitHeight: 32
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: selected ? 8 : 12
    rightPadding: 12
    focusPolicy: Qt.StrongFocus
    checkable: false

    contentItem: Row {
        spacing: 6
        Text {
            visible: chip.selected
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2713"
            color: Theme.colors.onSecondaryContainer
            font.pixelSize: 14
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: chip.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }

    background: Rectangle {
        radius: 8
        color: chip.selected ? Theme.colors.secondaryContainer : (chip.hovered ? Theme.colors.surfaceContainerHigh : Theme.cardBackground)
        border.width: chip.selected ? 0 : 1
        border.color: Theme.colors.outlineVariant
        FocusRing { shown: chip.visualFocus || (chip.activeFocus && FocusVisibility.keyboard); controlRadius: parent.radius }
    }

    // A check box to assistive technology, or a radio button where one choice excludes the others. The button
    // below puts its own role and states in place when assistive technology comes on; the chip's are put back.
    property int accessibleRole: Accessible.CheckBox
    Accessible.role: accessibleRole
    Accessible.onRoleChanged: if (Accessible.role !== accessibleRole) Accessible.role = Qt.binding(() => accessibleRole)
    Accessible.name: text
    Accessible.checkable: true
    Accessible.onCheckableChanged: Accessible.checkable = true
    Accessible.checked: selected
    Accessible.onCheckedChanged: if (Accessible.checked !== selected) Accessible.checked = Qt.binding(() => selected)
    Accessible.onPressAction: chip.clicked()
    Accessible.onToggleAction: chip.clicked()
    Keys.onSpacePressed: chip.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
