import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Lumarquill

// The Material 3 modal navigation drawer: a low surface-container sheet from the leading edge with rounded
// trailing corners and a level-1 shadow, over the scheme's scrim.
Drawer {
    id: drawer

    readonly property int cornerRadius: 16

    // Whatever waits for the person to be done with the window waits while the drawer shows, dragged in or open.
    onVisibleChanged: Dialogs.setPopupOpen(drawer, visible)

    background: Item {
        // Only the trailing corners are round: the sheet reaches one radius past the leading edge, out of sight.
        Rectangle {
            x: -drawer.cornerRadius
            width: parent.width + drawer.cornerRadius
            height: parent.height
            radius: drawer.cornerRadius
            color: Theme.colors.surfaceContainerLow
            // The software renderer draws no shadow effect (the sheet would vanish with it), and the scrim sets
            // the sheet apart there.
            layer.enabled: drawer.position > 0 && GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: ElevationEffect { elevation: 1 }
        }
    }

    Overlay.modal: Rectangle {
        readonly property color scrim: Theme.colors.scrim
        color: Qt.rgba(scrim.r, scrim.g, scrim.b, 0.32)
    }
}
