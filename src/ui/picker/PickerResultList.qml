import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The picker's results: title, tags and a one-line snippet for each, the matched characters marked. The
// selection follows the picker's current row; a click copies.
ListView {
    id: list
    objectName: "pickerResults"

    // Rows are as tall as their text, which Chinese lines make taller than Latin ones; a page is counted in
    // rows like the selected one.
    readonly property real rowHeight: currentItem ? currentItem.height + spacing : 68
    readonly property int rowsPerPage: Math.floor(height / rowHeight)

    clip: true
    model: Picker.results
    currentIndex: Picker.currentIndex
    highlightMoveDuration: 0
    spacing: 2
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    ScrollBar.vertical: AppScrollBar { }

    // The title's marks follow the theme: the model draws them as rich text, in a colour it is told.
    Binding {
        target: Picker.results
        property: "markColor"
        value: Theme.colors.primary.toString()
    }
    // The selected row stays in sight whichever key moved it.
    onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

    // The pointer moving onto a row selects it, as the arrow keys do, so one row is marked, never two. Only a
    // pointer that moves: a row brought under one at rest (the list scrolled or searched anew, the picker opened
    // where it rests) is not chosen by it.
    property point restingPointer: Qt.point(-1, -1)
    Connections {
        target: Picker
        function onShownChanged() { list.restingPointer = Qt.point(-1, -1) }
    }
    HoverHandler {
        id: pointer
        onPointChanged: {
            const at = pointer.point.scenePosition
            const moved = list.restingPointer.x >= 0 && (at.x !== list.restingPointer.x || at.y !== list.restingPointer.y)
            list.restingPointer = at
            if (!moved || !pointer.hovered)
                return
            // In the list's content, however far it is scrolled.
            const inContent = list.contentItem.mapFromItem(null, at.x, at.y)
            const index = list.indexAt(inContent.x, inContent.y)
            if (index >= 0 && index !== Picker.currentIndex)
                Picker.currentIndex = index
        }
    }

    Accessible.role: Accessible.List
    Accessible.name: Strings.pickerResults
    Accessible.description: Strings.pickerCount(Picker.totalMatched)

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string title
        required property string markedTitle
        required property string markedTags
        required property string markedSnippet

        objectName: "pickerResult:" + index
        width: ListView.view.width
        focusPolicy: Qt.NoFocus
        highlighted: ListView.isCurrentItem
        padding: 10
        // A line's ink starts below its top, where the title's leading is, but reaches down to its bottom (the
        // snippet's CJK glyphs and descenders): the bottom gets the more room, so the text sits centred in its
        // highlight instead of on its lower edge.
        topPadding: 8
        bottomPadding: 12

        background: Rectangle {
            radius: 12
            color: row.highlighted ? Theme.colors.secondaryContainer : "transparent"
        }

        // The one place that draws markup: the model escapes the record's text and adds only its own marks of
        // the matched words, so whatever the record holds shows as written.
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.markedTitle
                textFormat: Text.StyledText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.colors.onSurface
            }
            Label {
                Layout.fillWidth: true
                visible: row.markedTags.length > 0
                text: row.markedTags
                textFormat: Text.StyledText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
            }
            Label {
                Layout.fillWidth: true
                text: row.markedSnippet
                textFormat: Text.StyledText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: Theme.colors.onSurfaceVariant
            }
        }

        onClicked: Picker.choose(index, false)

        Accessible.role: Accessible.ListItem
        Accessible.name: title
        Accessible.selected: highlighted
        Accessible.onPressAction: Picker.choose(index, false)
    }
}
