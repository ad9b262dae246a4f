import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Lumarquill

// Search, tag filter, the current page of prompt cards (or the empty state), and New + pager at the bottom.
// All of its state lives in the store.
Page {
    id: page

    background: null

    // The height the New button, the page counter and the pager take at the page's foot, with its margin: notices
    // show above it, never over these controls.
    readonly property real bottomBarReserve: bottomBar.height + 16

    function focusSearch() {
        search.forceActiveFocus()
        search.selectAll()
    }

    // At the start nothing else has the focus: the search field takes it, so that a screen reader has a place to
    // start from (coming back from another page, the focus stays where it is).
    Component.onCompleted: {
        const window = page.Window.window
        if (window && (!window.activeFocusItem || window.activeFocusItem === window.contentItem))
            search.forceActiveFocus()
    }

    // The card at index of the page takes the focus (the arrow keys move between cards); past the first, the
    // search field does.
    function focusCard(index) {
        if (index < 0) {
            search.forceActiveFocus()
            return
        }
        const slot = cardRepeater.itemAt(Math.min(index, cardRepeater.count - 1))
        if (slot && slot.card)
            slot.card.takeFocus()
    }
    Shortcut {
        sequences: [StandardKey.New]
        onActivated: Library.createPrompt(page)
    }

    // A search, a tag or another page changes the count and the page where the focus is not.
    Announcer { objectName: "pagerAnnouncer"; text: pagerText.text }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            SearchField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                focus: true
                Keys.onDownPressed: page.focusCard(0)
            }
            SortControl {
                objectName: "sortControl"
            }
        }

        TagFilterBar {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            // The chips keep room beside them for their focus ring and still line up with the search box.
            Layout.leftMargin: -4
            Layout.rightMargin: -4
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The page holds at most ten cards, so all of them exist at once: Tab walks through every card in
            // order, and the list scrolls to whatever control the keyboard focus reaches.
            Flickable {
                id: list
                objectName: "promptList"
                anchors.fill: parent
                visible: PromptStore.filteredCount > 0
                clip: true
                contentWidth: width
                contentHeight: cards.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: AppScrollBar { id: scrollBar }

                FocusInView { flickable: list }

                // Another page, search or filter starts at the top of the list.
                Connections {
                    target: PromptStore.pageModel
                    function onReplaced() { list.contentY = list.originY }
                }

                Column {
                    id: cards
                    width: list.width - (scrollBar.visible ? scrollBar.width : 0)
                    spacing: 12

                    Repeater {
                        id: cardRepeater
                        // The store's page, bound to the cards a few at a time so the window keeps drawing.
                        model: StagedPageModel {
                            source: PromptStore.pageModel
                            window: page.Window.window
                        }
                        // A card is made over a few frames, in the window's idle time between them, and each
                        // once the one above it is there: the page fills from the top and the window keeps
                        // drawing and taking keys while the library comes in.
                        delegate: Item {
                            id: slot

                            required property int index
                            required property string promptId
                            required property string title
                            required property string content
                            required property var tags
                            required property bool favorite
                            required property string dateText
                            required property var prompt
                            readonly property bool ready: cardLoader.status === Loader.Ready
                            readonly property Item card: cardLoader.item
                            readonly property Item above: index > 0 ? cardRepeater.itemAt(index - 1) : null

                            width: cards.width
                            height: cardLoader.height
                            // A card in the making is already in the window: it shows once it is whole.
                            visible: ready

                            // The arrows move between cards from anywhere in one that leaves them unused (the
                            // content keeps them for its cursor); Enter, F2 and Delete act on a card that has the
                            // focus itself, never on a control in it.
                            Keys.onPressed: event => {
                                const own = slot.card && slot.Window.activeFocusItem === slot.card
                                switch (event.key) {
                                case Qt.Key_Up: page.focusCard(slot.index - 1); break
                                case Qt.Key_Down: page.focusCard(slot.index + 1); break
                                case Qt.Key_Return:
                                case Qt.Key_Enter:
                                    if (!own || event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                                        return
                                    Library.copyFocused(slot.card, slot.prompt)
                                    break
                                case Qt.Key_F2:
                                    if (!own)
                                        return
                                    Library.editPrompt(slot.prompt)
                                    break
                                case Qt.Key_Delete:
                                    if (!own || event.modifiers !== Qt.NoModifier)
                                        return
                                    Library.deletePrompt(slot.prompt)
                                    break
                                default:
                                    return
                                }
                                event.accepted = true
                            }

                            Loader {
                                id: cardLoader
                                width: parent.width
                                asynchronous: true
                                active: !slot.above || slot.above.ready
                                sourceComponent: PromptCard {
                                    promptId: slot.promptId
                                    title: slot.title
                                    content: slot.content
                                    tags: slot.tags
                                    favorite: slot.favorite
                                    dateText: slot.dateText
                                    prompt: slot.prompt
                                }
                            }
                        }
                    }
                }
            }

            // While the library is read, a hidden card with Chinese and Latin text is made and dropped again: the
            // parts of a card and its text in each of its sizes are then ready before the library comes in, instead
            // of being made in the turn that shows its first page. (The font files are opened before the window's
            // first frame.)
            Loader {
                id: warmUp
                // Made once the window has shown its first frame, which the making would otherwise hold up.
                property bool framed: false
                active: framed && !PromptStore.loaded
                asynchronous: true
                visible: false
                sourceComponent: PromptCard {
                    promptId: ""
                    title: "提示词 Prompt"
                    content: "翻译这段文字，保持原意。Translate this text and keep its meaning. {language}"
                    tags: ["写作", "writing"]
                    favorite: false
                    dateText: "2024-01-01 00:00"
                    prompt: null
                    Accessible.ignored: true
                }

                Connections {
                    target: page.Window.window
                    enabled: !warmUp.framed
                    function onFrameSwapped() { warmUp.framed = true }
                }
            }

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: PromptStore.filteredCount === 0
                spacing: 12

                IconImage {
                    objectName: "emptyIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "qrc:/qt/qml/Lumarquill/icons/inbox.svg"
                    sourceSize.width: 72
                    sourceSize.height: 72
                    color: Theme.iconColor
                    opacity: 0.35
                    Accessible.ignored: true
                }
                AppLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Strings.emptyLibrary
                    font.pixelSize: 15
                    color: Theme.colors.onSurfaceVariant
                }
                // Only for a library with nothing in it, not for a search or filter that finds nothing.
                AppLabel {
                    objectName: "firstRunHint"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, page.width - 64)
                    visible: PromptStore.loaded && PromptStore.totalCount === 0
                    // The shortcut as set, while it works; else the hint points to the settings.
                    text: { Strings.language; return Strings.firstRunHint(ShellSettings.shortcutProblem.length === 0 ? ShellSettings.shortcut : "") }
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }

        RowLayout {
            id: bottomBar
            Layout.fillWidth: true
            spacing: 8

            AppButton {
                objectName: "newButton"
                text: Strings.newPrompt
                iconName: "add"
                filled: true
                onClicked: Library.createPrompt(page)
            }
            Item { Layout.fillWidth: true }
            AppLabel {
                id: pagerText
                objectName: "pagerText"
                text: Strings.pager(PromptStore.filteredCount, PromptStore.currentPage, PromptStore.totalPages)
                color: Theme.colors.onSurfaceVariant
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                objectName: "prevButton"
                text: Strings.prev
                iconName: "chevron_left"
                onClicked: Library.previousPage()
            }
            AppButton {
                objectName: "nextButton"
                text: Strings.next
                iconName: "chevron_right"
                LayoutMirroring.enabled: true
                onClicked: Library.nextPage()
            }
        }
    }
}
