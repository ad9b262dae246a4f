import QtQuick
import QtQuick.Controls
import Lumarquill

// All, Favorite, then one chip per tag of the library; absent while no prompt has a tag.
ListView {
    id: bar
    objectName: "tagFilterBar"

    visible: PromptStore.allTags.length > 0
    implicitHeight: visible ? 40 : 0
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: false

    header: Row {
        spacing: 8
        rightPadding: 8
        FilterChip {
            objectName: "allChip"
            text: Strings.all
            selected: PromptStore.selectedTags.length === 0 && !PromptStore.showOnlyFavorites
            onClicked: Library.selectAllTags()
        }
        FilterChip {
            objectName: "favoriteChip"
            text: Strings.favorite
            selected: PromptStore.showOnlyFavorites
            onClicked: Library.toggleFavoriteChip()
        }
    }

    model: PromptStore.allTags
    delegate: FilterChip {
        required property string modelData
        objectName: "tagChip:" + modelData
        text: modelData
        selected: PromptStore.selectedTags.indexOf(modelData) >= 0
        onClicked: Library.toggleTag(modelData)
    }

    ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
}
