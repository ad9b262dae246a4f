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

    // A circle around the icon, inside the button's own square.
    FocusRing { shown: button.visualFocus; controlRadius: Math.min(button.width, button.height) / 2; gap: -8 }

    ToolTip.visible: tooltip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.text: tooltip
    ToolTip.onVisibleChanged: ToolTipStyle.apply(ToolTip.toolTip)

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
