import QtQuick
import QtQuick.Controls
import Lumarquill

// All, Favorite, then one chip per tag of the library; absent while no prompt has a tag.
// The row is one Tab stop, whatever the number of tags: Tab reaches the chip last used (All at first), the
// arrow keys, Home and End move between the chips, Space or Enter presses one. The row scrolls sideways to the
// focused chip and with the mouse wheel, whichever way the wheel turns.
Flickable {
    id: bar
    objectName: "tagFilterBar"

    visible: PromptStore.allTags.length > 0
    implicitHeight: visible ? 40 : 0
    contentWidth: chips.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // The chip that Tab reaches: 0 All, 1 Favorite, then the tags in their order.
    property int currentChip: 0
    readonly property int chipCount: 2 + tagChips.count
    onChipCountChanged: currentChip = Math.min(currentChip, chipCount - 1)

    function chipAt(index) {
        return index === 0 ? allChip : (index === 1 ? favoriteChip : tagChips.itemAt(index - 2))
    }
    function moveFocus(index) {
        const chip = chipAt(Math.max(0, Math.min(index, chipCount - 1)))
        if (chip)
            chip.forceActiveFocus(Qt.TabFocusReason)
    }

    // Moves the row by a wheel turn: a vertical wheel (with or without Shift) as well as a sideways one.
    function scrollByWheel(wheel) {
        const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
        const delta = pixels ? wheel.pixelDelta : Qt.point(wheel.angleDelta.x / 120 * 60, wheel.angleDelta.y / 120 * 60)
        const step = Math.abs(delta.x) > Math.abs(delta.y) ? delta.x : delta.y
        const end = Math.max(originX, originX + contentWidth - width)
        contentX = Math.min(Math.max(contentX - step, originX), end)
    }

    WheelHandler {
        target: null
        onWheel: (wheel) => bar.scrollByWheel(wheel)
    }

    FocusInView { flickable: bar }

    Row {
        id: chips
        height: bar.height
        spacing: 8
        // Room for the focus ring of the first and last chips.
        leftPadding: 4
        rightPadding: 4

        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_Left: bar.moveFocus(bar.currentChip - 1); break
            case Qt.Key_Right: bar.moveFocus(bar.currentChip + 1); break
            case Qt.Key_Home: bar.moveFocus(0); break
            case Qt.Key_End: bar.moveFocus(bar.chipCount - 1); break
            default: return
            }
            event.accepted = true
        }

        FilterChip {
            id: allChip
            objectName: "allChip"
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: bar.currentChip === 0 ? Qt.StrongFocus : Qt.ClickFocus
            onActiveFocusChanged: if (activeFocus) bar.currentChip = 0
            text: Strings.all
            selected: PromptStore.selectedTags.length === 0 && !PromptStore.showOnlyFavorites
            onClicked: Library.selectAllTags()
        }
        FilterChip {
            id: favoriteChip
            objectName: "favoriteChip"
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: bar.currentChip === 1 ? Qt.StrongFocus : Qt.ClickFocus
            onActiveFocusChanged: if (activeFocus) bar.currentChip = 1
            text: Strings.favorite
            selected: PromptStore.showOnlyFavorites
            onClicked: Library.toggleFavoriteChip()
        }
        Repeater {
            id: tagChips
            // Made a few chips at a time, so a library of many tags does not hold the window up as it comes in.
            model: StagedTagModel {
                source: PromptStore.allTags
                selected: PromptStore.selectedTags
                window: bar.Window.window
            }
            FilterChip {
                required property int index
                required property string tag
                required property bool tagSelected
                objectName: "tagChip:" + tag
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: bar.currentChip === index + 2 ? Qt.StrongFocus : Qt.ClickFocus
                onActiveFocusChanged: if (activeFocus) bar.currentChip = index + 2
                text: tag
                selected: tagSelected
                onClicked: Library.toggleTag(tag)
            }
        }
    }

    ScrollBar.horizontal: AppScrollBar { policy: ScrollBar.AsNeeded }
}
