import QtQuick
import QtQuick.Controls
import Lumarquill

// All, Favorite, then one chip per tag of the library; absent while no prompt has a tag.
// Every chip exists at once, so Tab reaches each of them; the row scrolls sideways to the focused chip and
// with the mouse wheel, whichever way the wheel turns.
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

        FilterChip {
            objectName: "allChip"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.all
            selected: PromptStore.selectedTags.length === 0 && !PromptStore.showOnlyFavorites
            onClicked: Library.selectAllTags()
        }
        FilterChip {
            objectName: "favoriteChip"
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.favorite
            selected: PromptStore.showOnlyFavorites
            onClicked: Library.toggleFavoriteChip()
        }
        Repeater {
            // Made a few chips at a time, so a library of many tags does not hold the window up as it comes in.
            model: StagedTagModel {
                source: PromptStore.allTags
                selected: PromptStore.selectedTags
                window: bar.Window.window
            }
            FilterChip {
                required property string tag
                required property bool tagSelected
                objectName: "tagChip:" + tag
                anchors.verticalCenter: parent.verticalCenter
                text: tag
                selected: tagSelected
                onClicked: Library.toggleTag(tag)
            }
        }
    }

    ScrollBar.horizontal: AppScrollBar { policy: ScrollBar.AsNeeded }
}
