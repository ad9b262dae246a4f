import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Lumarquill

// A pill-shaped text button; "filled" marks the confirming action of a dialog or form.
Button {
    id: button

    property bool filled: false
    property string iconName
    // The text colour of a plain button (a notice's action sits on the inverse surface).
    property color plainColor: Theme.colors.primary

    readonly property color contentColor: !enabled ? Theme.colors.onSurfaceVariant
                                                   : filled ? Theme.colors.onPrimary : plainColor

    implicitHeight: 40
    topInset: 0
    bottomInset: 0
    leftPadding: filled ? 24 : 12
    rightPadding: filled ? 24 : 12
    spacing: 8
    focusPolicy: Qt.StrongFocus
    font.capitalization: Font.MixedCase
    font.weight: Font.Medium
    font.pixelSize: 14
    icon.source: iconName ? "qrc:/qt/qml/Lumarquill/icons/" + iconName + ".svg" : ""
    icon.width: 18
    icon.height: 18
    icon.color: contentColor

    contentItem: IconLabel {
        spacing: button.spacing
        mirrored: button.mirrored
        display: button.display
        icon: button.icon
        // A single "&" would be taken as a shortcut marker; the texts mean the character itself.
        text: button.text.replace(/&/g, "&&")
        font: button.font
        color: button.contentColor
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: button.filled ? (button.enabled ? Theme.colors.primary : Theme.colors.surfaceContainerHigh) : "transparent"

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.filled ? Theme.colors.onPrimary : Theme.colors.primary
            opacity: button.down ? 0.12 : button.hovered ? 0.08 : 0
        }
        FocusRing { shown: button.visualFocus || (button.activeFocus && FocusVisibility.keyboard); controlRadius: parent.radius }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
