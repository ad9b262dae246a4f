import QtQuick
import QtQuick.Controls
import Lumarquill

// The usual cut / copy / paste / select-all menu of a text field, in Qt's own words (Chinese while Chinese
// shows). It is the toolkit's own menu, not a route of the window.
Menu {
    id: menu
    objectName: "textContextMenu"

    // A TextField, TextArea or TextEdit.
    required property Item target
    readonly property bool editable: !target.readOnly

    function openAtPointer() {
        popup()
    }

    MenuItem {
        text: Strings.standardCut
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.target.selectedText.length > 0
        onTriggered: menu.target.cut()
    }
    MenuItem {
        text: Strings.standardCopy
        enabled: menu.target.selectedText.length > 0
        onTriggered: menu.target.copy()
    }
    MenuItem {
        text: Strings.standardPaste
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.target.canPaste
        onTriggered: menu.target.paste()
    }
    MenuItem {
        text: Strings.standardSelectAll
        enabled: menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}
