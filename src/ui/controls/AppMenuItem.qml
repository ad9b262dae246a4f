import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Lumarquill

// One entry of an AppMenu: a 48-px row with its label in the large label style, a state layer for the pointer,
// a press and the keyboard's current entry, and the whole row faded while it cannot be chosen.
MenuItem {
    id: item

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    spacing: 12
    font.pixelSize: 14
    font.weight: Font.Medium
    font.letterSpacing: 0.1
    icon.width: 24
    icon.height: 24
    icon.color: Theme.colors.onSurfaceVariant
    opacity: enabled ? 1 : 0.38

    // The menu's own arrow and check mark are not used by our menus.
    indicator: null
    arrow: null

    contentItem: IconLabel {
        spacing: item.spacing
        mirrored: item.mirrored
        display: item.display
        alignment: Qt.AlignLeft | Qt.AlignVCenter
        icon: item.icon
        text: item.text
        font: item.font
        color: Theme.colors.onSurface
    }

    background: Rectangle {
        implicitWidth: 112
        implicitHeight: 48
        color: Theme.colors.onSurface
        // A row that is current only through the keyboard shows the stronger focus layer.
        opacity: !item.enabled ? 0 : item.down ? 0.10 : item.highlighted && !item.hovered ? 0.10 : item.hovered ? 0.08 : 0
    }
}
