import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Lumarquill

// The library's search box: bound to the store's search text; the clear button shows while a query is set.
AppTextField {
    id: field

    text: PromptStore.searchText
    placeholderText: Strings.searchHint
    leftPadding: 44
    rightPadding: clearButton.visible ? 44 : 12
    Accessible.name: Strings.searchHint
    Accessible.role: Accessible.EditableText

    onTextEdited: Library.search(text)
    // Escape empties a search; an empty field leaves the key to whatever is around it.
    Keys.onEscapePressed: event => {
        if (text.length === 0 && PromptStore.searchQuery.length === 0) {
            event.accepted = false
            return
        }
        Library.clearSearch()
    }

    IconImage {
        objectName: "searchIcon"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/qt/qml/Lumarquill/icons/search.svg"
        sourceSize.width: 20
        sourceSize.height: 20
        color: Theme.iconColor
        opacity: 0.6
        Accessible.ignored: true
    }

    IconButton {
        id: clearButton
        objectName: "clearSearchButton"
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        visible: PromptStore.searchQuery.length > 0
        iconName: "close"
        tooltip: Strings.clearSearch
        onClicked: {
            Library.clearSearch()
            field.forceActiveFocus()
        }
    }
}
