import QtQuick
import QtQuick.Controls
import Lumarquill

// A look inside one kept copy before restoring or merging it: its titles, in the copy's order, narrowed by a
// search. The titles are read on a worker and shown by a list that makes only the rows in sight, so a copy of
// a whole library opens as quickly as a small one. Titles are shown as written, never as markup.
AppDialog {
    id: dialog
    objectName: "keptCopyDialog"

    // "2024-03-09 21:05:31  ·  Before import", the copy looked into.
    property string heading: ""
    readonly property var titles: LibraryHistory.copyTitles

    routeName: "dialog:KeptCopy"
    title: Strings.copyContents
    cancelText: ""
    confirmText: Strings.close
    width: parent ? Math.min(640, parent.width - 48) : 560
    windowMargin: 16
    // Enter in the search keeps the dialog open; Ctrl+Enter would only close it.
    confirmsOnCtrlEnter: false

    AppLabel {
        objectName: "keptCopyHeading"
        width: parent ? parent.width : implicitWidth
        text: dialog.heading
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Theme.colors.onSurfaceVariant
        bottomPadding: 8
    }

    AppTextField {
        id: search
        objectName: "keptCopySearch"
        width: parent ? parent.width : implicitWidth
        placeholderText: Strings.searchTitles
        Accessible.name: Strings.searchTitles
        Accessible.role: Accessible.EditableText
        text: dialog.titles.filter
        onTextEdited: dialog.titles.filter = text
        // Down goes on to the titles.
        Keys.onDownPressed: if (titleList.count > 0) titleList.forceActiveFocus(Qt.TabFocusReason)
        KeyNavigation.tab: titleList.count > 0 ? titleList : dialog.confirmButton
    }

    AppLabel {
        id: status
        objectName: "keptCopyStatus"
        width: parent ? parent.width : implicitWidth
        topPadding: 8
        bottomPadding: 4
        text: dialog.titles.reading ? Strings.copyReading
            : dialog.titles.failure !== "" ? dialog.titles.failure
            : (Strings.language, Strings.pickerCount(dialog.titles.count))
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: dialog.titles.failure !== "" ? Theme.colors.error : Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A search that changes the count is told, while the focus stays in the field.
    Announcer { objectName: "keptCopyAnnouncer"; text: status.text }

    ListView {
        id: titleList
        objectName: "keptCopyTitles"
        width: parent ? parent.width : implicitWidth
        // As tall as the window leaves room for, beside the dialog's title, field and buttons.
        height: Math.max(120, Math.min(contentHeight, (dialog.parent ? dialog.parent.height : 600) - 320))
        clip: true
        model: dialog.titles
        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        ScrollBar.vertical: AppScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: Strings.copyContents
        Keys.onUpPressed: event => {
            if (currentIndex <= 0)
                search.forceActiveFocus(Qt.BacktabFocusReason)
            else
                decrementCurrentIndex()
        }
        delegate: Rectangle {
            id: row
            required property int index
            required property string title
            objectName: "keptCopyTitle:" + index
            width: ListView.view.width
            height: rowText.implicitHeight + 16
            color: ListView.isCurrentItem && titleList.activeFocus ? Theme.colors.secondaryContainer : "transparent"
            radius: 8
            Accessible.role: Accessible.ListItem
            Accessible.name: title
            Accessible.selected: ListView.isCurrentItem
            AppLabel {
                id: rowText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 12
                rightPadding: 12
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // One line, as on a card: a title of many lines would fill the view with one row.
                maximumLineCount: 1
                font.pixelSize: 15
                color: Theme.colors.onSurface
                Accessible.ignored: true

                // A title cut short is shown whole on the pointer (the row tells it whole to assistive technology).
                HoverHandler { id: titleHover }
                ToolTip.visible: truncated && titleHover.hovered
                ToolTip.delay: 500
                ToolTip.text: text
            }
        }
    }

    onOpened: search.forceActiveFocus(Qt.TabFocusReason)
    onConfirmPressed: close()
}
