import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The preview of a library file: busy while the file is read, then what it holds, or why it cannot be read.
// Add, Replace and Cancel act through LibraryFiles, which closes the dialog when done.
AppDialog {
    id: dialog
    objectName: "fileImportDialog"

    required property DialogRequest request

    routeName: "dialog:FileImportDialog"
    title: Strings.fileImportTitle
    width: Math.min(560 + leftPadding + rightPadding, parent.width - 48)
    confirmText: Strings.addToLibrary
    otherText: Strings.replaceLibrary
    confirmButton.enabled: LibraryFiles.ready
    otherButton.enabled: LibraryFiles.ready
    confirmButton.Accessible.name: confirmButton.text
    otherButton.Accessible.name: otherButton.text
    confirmsOnCtrlEnter: LibraryFiles.ready

    onCancelPressed: LibraryFiles.cancel()
    onConfirmPressed: LibraryFiles.add()
    onOtherPressed: LibraryFiles.replace()

    // Add once there is something to add; until then (and after a failure) Cancel. Held from the moment the
    // dialog shows, so a key pressed during its opening already finds it.
    confirmButton.focus: LibraryFiles.ready
    cancelButton.focus: !LibraryFiles.ready

    Connections {
        target: dialog.request
        function onCloseRequested() { dialog.close() }
    }

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 12

        AppLabel {
            objectName: "fileImportName"
            Layout.fillWidth: true
            text: LibraryFiles.fileName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.pixelSize: 15
            font.weight: Font.Medium
            color: Theme.colors.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            visible: LibraryFiles.busy
            spacing: 12
            AppBusyIndicator {
                objectName: "fileImportBusy"
                running: LibraryFiles.busy
                Accessible.role: Accessible.ProgressBar
                Accessible.name: Strings.readingFile
            }
            AppLabel {
                text: Strings.readingFile
                font.pixelSize: 15
                color: Theme.colors.onSurfaceVariant
            }
        }
        AppLabel {
            objectName: "fileImportError"
            visible: text.length > 0
            Layout.fillWidth: true
            text: LibraryFiles.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        AppLabel {
            objectName: "fileImportSummary"
            visible: LibraryFiles.ready
            Layout.fillWidth: true
            text: LibraryFiles.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppLabel {
            visible: LibraryFiles.ready && LibraryFiles.firstTitles.length > 0
            text: Strings.firstTitles
            font.pixelSize: 14
            color: Theme.colors.onSurfaceVariant
        }
        Repeater {
            model: LibraryFiles.ready ? LibraryFiles.firstTitles : []
            AppLabel {
                objectName: "fileImportTitle:" + index
                required property string modelData
                required property int index
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: Theme.colors.onSurface
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
