import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Lumarquill

// A Material 3 menu: a surface-container panel with small corners and a level-2 shadow, as wide as its widest
// entry within 112 to 280 px. Declare its entries as AppMenuItem.
Menu {
    id: menu

    readonly property int minimumWidth: 112
    readonly property int maximumWidth: 280

    // The widest entry that shows; hidden entries take no room.
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    implicitWidth: Math.min(maximumWidth, Math.max(minimumWidth, widestEntry)) + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    margins: 8
    padding: 0
    topPadding: 8
    bottomPadding: 8
    transformOrigin: Item.Top
    delegate: AppMenuItem { }

    // Whatever waits for the person to be done with the window waits while a menu shows.
    onVisibleChanged: Dialogs.setPopupOpen(menu, visible)

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.OutCubic; duration: 120 }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; easing.type: Easing.OutCubic; duration: 160 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; easing.type: Easing.InCubic; duration: 90 }
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator { }
    }

    background: Rectangle {
        implicitWidth: menu.minimumWidth
        implicitHeight: 48
        radius: 4
        color: Theme.colors.surfaceContainer
        // The software renderer draws no shadow effect (the panel would vanish with it): a thin outline there.
        readonly property bool shadowed: GraphicsInfo.api !== GraphicsInfo.Software
        border.width: shadowed ? 0 : 1
        border.color: Theme.colors.outlineVariant
        layer.enabled: shadowed
        layer.effect: ElevationEffect { elevation: 3 }
    }
}
