import QtQuick
import Qt.labs.platform as Platform
import Lumarquill

// The application's mark in the system tray, with its menu: a way to the quick picker and to the window from
// anywhere. It tells the shell settings whether the desktop can show it (a desktop without a tray host cannot).
Platform.SystemTrayIcon {
    id: tray

    signal pickerRequested()
    signal windowRequested()

    visible: available
    icon.source: "qrc:/lumarquill/lumarquill.svg"
    tooltip: "Lumarquill"

    Component.onCompleted: ShellSettings.trayAvailable = available
    // Made only while the desktop has a tray host; gone with it.
    Component.onDestruction: ShellSettings.trayAvailable = false
    onActivated: reason => {
        if (reason === Platform.SystemTrayIcon.Trigger)
            tray.pickerRequested()
    }

    menu: Platform.Menu {
        Platform.MenuItem {
            text: Strings.quickPicker
            onTriggered: tray.pickerRequested()
        }
        Platform.MenuItem {
            text: Strings.openApp
            onTriggered: tray.windowRequested()
        }
        Platform.MenuSeparator { }
        Platform.MenuItem {
            text: Strings.quit
            // The normal end of the application: the window's root is torn down and a pending save written.
            onTriggered: ShellSettings.quitApplication()
        }
    }
}
