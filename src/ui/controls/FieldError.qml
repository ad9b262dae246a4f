import QtQuick
import QtQuick.Controls
import Lumarquill

// The validation message under a form field, shown until the next confirming press.
AppLabel {
    property bool shown: false

    visible: shown
    font.pixelSize: 12
    color: Theme.colors.error
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
