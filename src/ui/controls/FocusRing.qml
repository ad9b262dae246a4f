import QtQuick
import Lumarquill

// The outline drawn around a control that has the keyboard focus, a little outside its shape so that it shows
// on filled and outlined controls alike. Put it in the control (it fills its parent) and say when it shows.
Rectangle {
    objectName: "focusRing"
    property bool shown: false
    // The corner radius of the control's own shape; the ring follows it at its distance.
    property real controlRadius: 0
    property real gap: 2

    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: controlRadius > 0 ? controlRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.colors.primary
    visible: shown
    z: 1
    Accessible.ignored: true
}
