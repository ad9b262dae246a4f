import QtQuick
import QtQuick.Controls
import Lumarquill

// The usual cut / copy / paste / select-all menu of a text field, in Qt's own words (Chinese while Chinese
// shows). It is a plain menu of the field, not a route of the window.
AppMenu {
    id: menu
    objectName: "textContextMenu"

    // A TextField, TextArea or TextEdit.
    required property Item target
    readonly property bool editable: !target.readOnly

    function openAtPointer() {
        popup()
    }

    AppMenuItem {
        text: Strings.standardCut
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.target.selectedText.length > 0
        onTriggered: menu.target.cut()
    }
    AppMenuItem {
        text: Strings.standardCopy
        enabled: menu.target.selectedText.length > 0
        onTriggered: menu.target.copy()
    }
    AppMenuItem {
        text: Strings.standardPaste
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.target.canPaste
        // A field that may take the paste itself says so with pasteHere().
        onTriggered: menu.target.pasteHere ? menu.target.pasteHere() : menu.target.paste()
    }
    AppMenuItem {
        text: Strings.standardSelectAll
        enabled: menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}
