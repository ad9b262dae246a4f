import QtQuick
import QtQuick.Controls
import Lumarquill

// A flat icon button whose tooltip is also its accessible name.
ToolButton {
    id: button

    property string iconName
    property string tooltip

    icon.source: iconName ? "qrc:/qt/qml/Lumarquill/icons/" + iconName + ".svg" : ""
    icon.width: 24
    icon.height: 24
    display: AbstractButton.IconOnly
    text: tooltip
    focusPolicy: Qt.StrongFocus

    // The hover and press highlight: a circle centred on the icon, drawn by the button itself so that it sits
    // there under either renderer (the style's own one strayed to the window's corner under the software one).
    background: Rectangle {
        objectName: "iconButtonHighlight"
        readonly property color tint: Theme.colors.onSurface
        implicitWidth: 48
        implicitHeight: 48
        width: 40
        height: 40
        x: (button.width - width) / 2
        y: (button.height - height) / 2
        radius: width / 2
        color: Qt.rgba(tint.r, tint.g, tint.b, button.down ? 0.12 : (button.hovered ? 0.08 : 0))
    }

    // A circle around the icon, inside the button's own square.
    FocusRing { shown: button.visualFocus || (button.activeFocus && FocusVisibility.keyboard); controlRadius: Math.min(button.width, button.height) / 2; gap: -8 }

    ToolTip.visible: tooltip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.text: tooltip

    // A button that turns something on and off (toggle) is a check box to assistive technology, checked while
    // it is on. The button puts its own role and states in place when assistive technology comes on; these are
    // put back.
    property bool toggle: false
    property bool on: false
    readonly property int accessibleRole: toggle ? Accessible.CheckBox : Accessible.Button
    Accessible.role: accessibleRole
    Accessible.onRoleChanged: if (Accessible.role !== accessibleRole) Accessible.role = Qt.binding(() => accessibleRole)
    Accessible.checkable: toggle
    Accessible.onCheckableChanged: if (Accessible.checkable !== toggle) Accessible.checkable = Qt.binding(() => toggle)
    Accessible.checked: toggle && on
    Accessible.onCheckedChanged: if (Accessible.checked !== (toggle && on)) Accessible.checked = Qt.binding(() => toggle && on)
    Accessible.name: tooltip
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
