import QtQuick
import QtQuick.Controls
import Lumarquill

// The notice at the bottom of the window: each transient notice shows for 4 seconds and replaces the last; a
// standing one (a failure that still holds) shows whenever no transient one does. A transient notice may carry
// one action (Undo): a button on the bar, also reached with the Undo key (Ctrl+Z) while no text field takes that
// key, from the moment the notice shows until the action runs or another notice replaces it, also once the bar
// has gone (a screen reader may still be reading the notice out when it goes); the time stands still while the
// pointer or the focus is on the button. A screen reader is told each notice as it shows, a replacing one too,
// and hears the action's key with it.
Rectangle {
    id: bar
    objectName: "noticeBar"

    property string standingText: ""
    // The height of the controls at the window's foot that the notice stays above.
    property real bottomClearance: 0
    // The window's size: the notice stands at `place` in it, centred at its foot. A holder that is put there
    // (a layer over the dialogs) sets held, and the bar then fills the holder.
    property size area: parent ? Qt.size(parent.width, parent.height) : Qt.size(0, 0)
    property bool held: false
    readonly property point place: Qt.point((area.width - width) / 2, area.height - Math.max(24, bottomClearance + 12) - height)
    // Whether the notice shows, as its holder reads it (its visibility also follows the holder's).
    property bool shown: false
    property string actionText: ""
    property int notice: 0
    // The notice whose action the Undo key runs, 0 for none; once the bar has gone, only while the library is as
    // it was when the notice showed.
    property int keyNotice: 0
    property int keyRevision: 0

    // The action was chosen on the notice of this number.
    signal actionTriggered(int notice)

    function show(message) {
        showWithAction(message, "", 0)
    }

    function showWithAction(message, action, number) {
        label.text = message
        actionText = action
        notice = number
        keyNotice = action !== "" ? number : 0
        keyRevision = PromptStore.libraryRevision
        // Shown anew, so that a screen reader tells a notice that replaces one still on the bar (unless the focus
        // is on its button, which hiding would take away).
        if (!actionButton.activeFocus)
            bar.shown = false
        bar.shown = true
        hideTimer.restart()
    }

    function runAction() {
        if (actionText === "")
            return
        const number = notice
        actionText = ""
        keyNotice = 0
        hideTimer.stop()
        showStanding()
        bar.actionTriggered(number)
    }

    function runKeyAction() {
        if (actionText !== "") {
            runAction()
            return
        }
        const number = keyNotice
        keyNotice = 0
        if (number !== 0 && keyRevision === PromptStore.libraryRevision)
            bar.actionTriggered(number)
    }

    function showStanding() {
        if (hideTimer.running)
            return
        if (actionButton.activeFocus)
            actionButton.nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
        actionText = ""
        label.text = standingText
        bar.shown = standingText !== ""
    }

    onStandingTextChanged: showStanding()

    visible: shown
    z: 1000
    x: held ? 0 : place.x
    y: held ? 0 : place.y
    width: Math.min(label.implicitWidth + 32 + (actionButton.visible ? actionButton.implicitWidth + 8 : 0), area.width - 48)
    height: Math.max(48, label.implicitHeight + 24)
    radius: 4
    color: Theme.colors.inverseSurface

    AppLabel {
        id: label
        objectName: "noticeText"
        anchors.left: parent.left
        anchors.right: actionButton.visible ? actionButton.left : parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.leftMargin: 16
        anchors.rightMargin: actionButton.visible ? 8 : 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: Theme.colors.inverseOnSurface
        font.pixelSize: 14
    }

    AppButton {
        id: actionButton
        objectName: "noticeAction"
        visible: bar.actionText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.actionText
        plainColor: Theme.colors.inversePrimary
        Accessible.name: bar.actionText
        Accessible.description: label.text
        onClicked: bar.runAction()
    }

    // Only to name the key: a shortcut of several key sequences has no text of its own, and a standard key with
    // several bindings would bind one of them. Ctrl+Z is the first binding of Undo on every desktop this runs on.
    Shortcut { id: actionKeyName; sequence: "Ctrl+Z"; enabled: false }
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: bar.keyNotice !== 0
        onActivated: bar.runKeyAction()
    }

    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: {
            if (actionButton.visible && (actionButton.hovered || actionButton.activeFocus))
                restart()
            else
                bar.showStanding()
        }
    }

    // A notification: a screen reader reads it out as it shows (an alert inside a window it passes over).
    Accessible.role: Accessible.Notification
    // Read out with its action and the action's key, so that a screen reader says what can be done and how.
    Accessible.name: actionText !== "" ? label.text + ". " + actionText + " (" + actionKeyName.nativeText + ")" : label.text
}
