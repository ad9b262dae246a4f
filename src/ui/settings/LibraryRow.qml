import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lumarquill

// The library in and out of files: the system's file chooser picks the file to preview for import, or the one
// the library is written to (its extension names the kind).
SettingsRow {
    rowName: "library"
    label: Strings.libraryGroup

    AppButton {
        objectName: "importFromFileButton"
        text: Strings.importFromFile
        Accessible.name: Strings.libraryGroup + ": " + text
        onClicked: importChooser.open()
    }
    AppButton {
        objectName: "exportToFileButton"
        text: Strings.exportToFile
        Accessible.name: Strings.libraryGroup + ": " + text
        onClicked: exportChooser.open()
    }

    FileDialog {
        id: importChooser
        objectName: "importFileChooser"
        title: Strings.importFromFile
        fileMode: FileDialog.OpenFile
        nameFilters: [Strings.libraryFiles + " (*.json *.csv *.md *.markdown *.zip *.yml *.yaml)", "* (*)"]
        onAccepted: LibraryFiles.preview(selectedFile)
    }
    FileDialog {
        id: exportChooser
        objectName: "exportFileChooser"
        title: Strings.exportToFile
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        nameFilters: ["Lumarquill JSON (*.json)", "CSV (*.csv)", "Markdown (*.zip)"]
        onAccepted: LibraryFiles.exportTo(selectedFile)
    }
}
