import QtQuick
import QtQuick.Controls
import Lumarquill

// The Material 3 switch, drawn from plain shapes: the style's own handle is an elevation effect, which the
// software renderer does not draw, and on and off then looked alike. On: a filled primary track with a large
// light handle at the end; off: an outlined track with a small dark handle at the start.
Switch {
    id: control

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 52
        implicitHeight: 32
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.colors.outline
        opacity: control.enabled ? 1 : 0.38

        Rectangle {
            objectName: "switchHandle"
            readonly property real size: control.down ? 28 : (control.checked ? 24 : 16)
            width: size
            height: size
            radius: size / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 4 : 8 - (size - 16) / 2
            color: control.checked ? Theme.colors.onPrimary : Theme.colors.outline
            Behavior on x { NumberAnimation { duration: 100 } }
        }

        FocusRing { shown: control.visualFocus || (control.activeFocus && FocusVisibility.keyboard); controlRadius: parent.radius }
    }

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
}
