import QtQuick
import QtQuick.Controls
import Lumarquill

// A Material 3 card as the frame draws it: the theme's card fill, flat, radius 16, a 1-px outline.
Pane {
    id: card
    // Whether the card itself has the keyboard focus (not a control in it).
    property bool focusRingShown: false
    padding: 16
    background: Rectangle {
        FocusRing { shown: card.focusRingShown; controlRadius: Theme.cardRadius }
        color: Theme.cardBackground
        radius: Theme.cardRadius
        border.width: 1
        border.color: Theme.outline
    }
}
