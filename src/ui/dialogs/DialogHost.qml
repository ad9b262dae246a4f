import QtQuick
import Lumarquill

// Opens the dialog that a flow of the program asks for and reports how it closed.
Item {
    id: host

    Component { id: confirmDialog; ConfirmDialog {} }
    Component { id: importDialog; ImportDialog {} }
    Component { id: editorDialog; PromptEditorDialog {} }
    Component { id: variablesDialog; VariableFillDialog {} }
    Component { id: updateOfferDialog; UpdateOfferDialog {} }
    Component { id: downloadProgressDialog; DownloadProgressDialog {} }
    Component { id: downloadFailedDialog; DownloadFailedDialog {} }
    Component { id: historyDialog; HistoryDialog {} }
    Component { id: fileImportDialog; FileImportDialog {} }
    Component { id: shortcutsDialog; ShortcutsDialog {} }
    Component { id: folderPathDialog; FolderPathDialog {} }

    function componentFor(kind) {
        switch (kind) {
        case "confirm": return confirmDialog
        case "import": return importDialog
        case "editor": return editorDialog
        case "variables": return variablesDialog
        case "updateOffer": return updateOfferDialog
        case "updateProgress": return downloadProgressDialog
        case "updateFailure": return downloadFailedDialog
        case "history": return historyDialog
        case "fileImport": return fileImportDialog
        case "shortcuts": return shortcutsDialog
        case "folderPath": return folderPathDialog
        }
        return null
    }

    Connections {
        target: Dialogs
        function onRequested(request) {
            const component = host.componentFor(request.kind)
            if (!component) {
                request.dismiss()
                return
            }
            const dialog = component.createObject(host, { request: request })
            // However it closes, the request is answered (a no-op when a button already did).
            dialog.aboutToHide.connect(function() { request.dismiss() })
            dialog.closed.connect(function() { dialog.destroy() })
            dialog.open()
        }
    }
}
