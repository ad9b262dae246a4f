import QtQuick
import Lumarquill

// Tells a screen reader a short text that changes where the focus is not (a count, a page, a selection): a
// notification, shown anew a moment after the text last changed, so that typing a search is told once. It draws
// nothing and takes no focus.
Item {
    id: announcer

    property string text: ""
    // The text last told, empty until something is told.
    readonly property string told: Accessible.name

    width: 1
    height: 1
    visible: false

    onTextChanged: settle.restart()

    Timer {
        id: settle
        interval: 500
        onTriggered: {
            if (announcer.text === "")
                return
            announcer.Accessible.name = announcer.text
            announcer.visible = false
            announcer.visible = true
        }
    }

    Accessible.role: Accessible.Notification
    Accessible.name: ""
}
