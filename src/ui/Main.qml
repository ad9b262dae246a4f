import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumarquill

ApplicationWindow {
    id: window

    width: 1100
    height: 760
    minimumWidth: 640
    minimumHeight: 480
    // Shown by the application root once it has fitted the window to the screen (or put it back where it was).
    title: "Lumarquill"
    color: Theme.windowBackground

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.windowBackground
    Material.foreground: Theme.colors.onSurface

    // Brings the window back in front of the others, restored if it was minimised.
    function bringToFront() {
        if (window.visibility === Window.Minimized)
            window.showNormal()
        window.show()
        window.raise()
        window.requestActivate()
    }

    // With the tray option on (and a tray to come back from) closing only hides the window; otherwise it ends the
    // application as the last window closes.
    onClosing: close => {
        if (ShellSettings.hidesOnClose) {
            close.accepted = false
            window.hide()
            return
        }
        // The picker is a window of its own: left open it would keep the application running.
        Picker.dismiss()
        ShellSettings.endWithWindow()
    }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.WindowShortcut
        onActivated: Picker.open("keyboard")
    }

    PickerWindow {
        id: pickerWindow
    }

    PickerToast {
        id: pickerToast
    }

    Connections {
        target: Picker
        function onToastRequested(text) {
            pickerToast.showText(text, Qt.point(pickerWindow.x + pickerWindow.width / 2, pickerWindow.y + pickerWindow.height - 64))
        }
    }

    HomeShell {
        id: home
        anchors.fill: parent
    }

    FileDropArea {
        anchors.fill: parent
    }

    DialogHost {
        anchors.fill: parent
    }

    // How far up from the window's foot a notice over the dialogs reaches: a dialog stands clear of it.
    readonly property real noticeRoom: noticeLayer.holding ? noticeBar.area.height - noticeBar.place.y : 0

    // Over every open dialog and its dim, and above the controls at the library page's foot.
    NoticeBar {
        id: noticeBar
        parent: noticeLayer.overDialogs ? noticeLayer.contentItem : window.contentItem
        area: Qt.size(window.contentItem.width, window.contentItem.height)
        held: noticeLayer.overDialogs
        // Under an open dialog the page's foot is out of reach: nothing there to stay clear of.
        bottomClearance: noticeLayer.overDialogs ? 0 : home.bottomBarReserve
        standingText: Dialogs.standingNotice
        onActionTriggered: number => Dialogs.runNoticeAction(number)
    }

    // Holds the notice while a dialog is open: an item beside a modal dialog takes no click (a press there
    // closes the dialog), a pop-up above it does. Only as large as the notice, so it takes no other click; open
    // for good, so that the notice moving in or out is not shown anew to a screen reader.
    Popup {
        id: noticeLayer
        readonly property bool overDialogs: Navigator.routes.some(route => route.startsWith("dialog:"))
        readonly property bool holding: overDialogs && noticeBar.shown
        parent: Overlay.overlay
        z: 1000
        visible: true
        x: holding ? noticeBar.place.x : 0
        y: holding ? noticeBar.place.y : 0
        width: holding ? noticeBar.width : 0
        height: holding ? noticeBar.height : 0
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null
        enter: null
        exit: null
        contentItem: Item {}
    }

    Loader {
        active: ShellSettings.trayHostPresent
        sourceComponent: TrayIcon {
            onWindowRequested: window.bringToFront()
            onPickerRequested: Picker.open("tray")
        }
    }

    Connections {
        target: Dialogs
        function onNoticeRequested(text) { noticeBar.show(text) }
        function onActionNoticeRequested(text, actionLabel, notice) { noticeBar.showWithAction(text, actionLabel, notice) }
    }
}
