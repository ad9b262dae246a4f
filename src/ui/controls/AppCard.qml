import QtQuick
import QtQuick.Controls
import Lumarquill

// A Material 3 card as the frame draws it: the theme's card fill, flat, radius 16, a 1-px outline.
Pane {
    padding: 16
    background: Rectangle {
        color: Theme.cardBackground
        radius: Theme.cardRadius
        border.width: 1
        border.color: Theme.outline
    }
}
