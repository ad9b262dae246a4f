import QtQuick
import QtQuick.Controls
import Lumarquill

// A filled single-line field: the theme's field fill, radius-12 outline in the frame's outline colour;
// focus and error borders keep the design's defaults (primary and error colours).
TextField {
    id: field

    property bool hasError: false

    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    selectByMouse: true
    // The scheme's roles in both themes: the style's hint grey is too faint for a placeholder to be read, and its
    // text on the selection is white whatever the selection's colour.
    placeholderTextColor: Theme.colors.onSurfaceVariant
    selectionColor: Theme.colors.primary
    selectedTextColor: Theme.colors.onPrimary
    background: Rectangle {
        implicitHeight: 48
        color: Theme.fieldBackground
        radius: Theme.fieldRadius
        border.width: field.activeFocus || field.hasError ? 2 : 1
        border.color: field.hasError ? Theme.colors.error
                                     : field.activeFocus ? Theme.colors.primary : Theme.outline
    }

    TextContextMenu { id: contextMenu; target: field }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.openAtPointer()
    }
    Keys.onMenuPressed: contextMenu.openAtPointer()
}
