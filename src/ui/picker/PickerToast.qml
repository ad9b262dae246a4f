import QtQuick
import QtQuick.Controls
import Lumarquill

// The short confirmation after a copy from the picker: a small window that takes no focus (the program that
// had it keeps it) and goes by itself.
Window {
    id: toast
    objectName: "pickerToast"

    property alias text: label.text

    width: label.implicitWidth + 40
    height: 44
    visible: false
    transientParent: null
    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"

    function showText(message, at) {
        label.text = message
        toast.x = at.x - toast.width / 2
        toast.y = at.y
        toast.show()
        timer.restart()
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.colors.inverseSurface
        AppLabel {
            id: label
            objectName: "pickerToastText"
            anchors.centerIn: parent
            color: Theme.colors.inverseOnSurface
            font.pixelSize: 14
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    Timer {
        id: timer
        interval: 1800
        onTriggered: toast.hide()
    }
}
