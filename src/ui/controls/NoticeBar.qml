import QtQuick
import QtQuick.Controls
import Lumarquill

// The notice at the bottom of the window: each transient notice shows for 4 seconds and replaces the last; a
// standing one (a failure that still holds) shows whenever no transient one does.
Rectangle {
    id: bar
    objectName: "noticeBar"

    property string standingText: ""

    function show(message) {
        label.text = message
        bar.visible = true
        hideTimer.restart()
    }

    function showStanding() {
        if (hideTimer.running)
            return
        label.text = standingText
        bar.visible = standingText !== ""
    }

    onStandingTextChanged: showStanding()

    visible: false
    z: 1000
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 32, parent.width - 48)
    height: Math.max(48, label.implicitHeight + 24)
    radius: 4
    color: Theme.colors.inverseSurface

    Label {
        id: label
        objectName: "noticeText"
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: Theme.colors.inverseOnSurface
        font.pixelSize: 14
    }

    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.showStanding()
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text
}
