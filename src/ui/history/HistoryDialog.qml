import QtQuick
import QtQuick.Controls
import Lumarquill

// The library's history: every kept copy, newest first, each with its actions. It spans the window less a
// margin, so that a small window (640×480) still shows the entries one under the other, scrolling.
AppDialog {
    id: dialog
    objectName: "historyDialog"

    required property DialogRequest request

    routeName: "dialog:LibraryHistory"
    title: Strings.libraryHistory
    cancelText: ""
    confirmText: Strings.close
    width: parent ? Math.min(760, parent.width - 48) : 600
    windowMargin: 16

    AppLabel {
        objectName: "historyEmpty"
        visible: LibraryHistory.count === 0 && !LibraryHistory.listing
        width: parent ? parent.width : implicitWidth
        text: Strings.noKeptCopies
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Theme.colors.onSurfaceVariant
    }

    Repeater {
        id: entries
        model: LibraryHistory
        delegate: HistoryEntry {
            id: entry
            width: parent ? parent.width : implicitWidth
            onRevealed: item => dialog.reveal(item)
            onLookInsideRequested: button => dialog.lookInside(entry, button)
        }
    }

    Component { id: keptCopyDialog; KeptCopyDialog {} }

    // Opens a look inside the entry's copy over the page; the focus comes back to the entry's button.
    function lookInside(entry, button) {
        LibraryHistory.lookInside(entry.index)
        const view = keptCopyDialog.createObject(dialog, { parent: dialog.parent, heading: entry.when + "  ·  " + entry.why })
        view.closed.connect(function() {
            view.destroy()
            if (button && dialog.opened)
                button.forceActiveFocus(Qt.OtherFocusReason)
        })
        view.open()
    }

    // The first entry's first action holds the focus, so Tab walks the entries from the top.
    onOpened: (entries.count > 0 ? entries.itemAt(0).firstAction : confirmButton).forceActiveFocus(Qt.TabFocusReason)
    onConfirmPressed: close()
    onClosed: LibraryHistory.pageClosed()
}
