import QtQuick
import QtQuick.Controls
import Lumarquill

// The library's history: opens the page of kept copies.
SettingsRow {
    rowName: "history"
    label: Strings.libraryHistory

    AppButton {
        objectName: "historyButton"
        text: Strings.openLibraryHistory
        Accessible.name: Strings.libraryHistory + ": " + text
        onClicked: LibraryHistory.open()
    }
}
