import QtQuick
import QtQuick.Controls
import Lumarquill

// The multi-line counterpart of AppTextField, for use inside a ScrollView.
TextArea {
    id: area

    property bool hasError: false
    // A function that may take a paste (the keys or the menu) in the field's place: it gives true when it did.
    property var takesPaste: null
    // The same for the middle button's paste of the X11 selection, inserted at position.
    property var takesSelectionPaste: null

    function pasteHere() {
        if (!(takesPaste && takesPaste()))
            paste()
    }

    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    wrapMode: TextEdit.Wrap
    // What is typed or pasted stays text: markup in it is neither drawn nor turned into HTML on reading.
    textFormat: TextEdit.PlainText
    selectByMouse: true
    // As in AppTextField: the scheme's roles for the placeholder and the selection, in both themes.
    placeholderTextColor: Theme.colors.onSurfaceVariant
    selectionColor: Theme.colors.primary
    selectedTextColor: Theme.colors.onPrimary
    background: Rectangle {
        color: Theme.fieldBackground
        radius: Theme.fieldRadius
        border.width: area.activeFocus || area.hasError ? 2 : 1
        border.color: area.hasError ? Theme.colors.error
                                    : area.activeFocus ? Theme.colors.primary : Theme.outline
    }

    TextContextMenu { id: contextMenu; target: area }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.openAtPointer()
    }
    // Asked first; a selection it does not take goes on to the field's own middle-button paste.
    MouseArea {
        anchors.fill: parent
        enabled: area.takesSelectionPaste !== null && !area.readOnly
        acceptedButtons: Qt.MiddleButton
        onPressed: (mouse) => { mouse.accepted = area.takesSelectionPaste(area.positionAt(mouse.x, mouse.y)) }
    }
    Keys.onMenuPressed: contextMenu.openAtPointer()
    Keys.onPressed: (event) => {
        if (takesPaste && !readOnly && event.matches(StandardKey.Paste)) {
            pasteHere()
            event.accepted = true
        }
    }
}
