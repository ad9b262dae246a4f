import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// One prompt of the page with its actions. The card keeps no state: it is rebuilt from the store.
AppCard {
    id: card
    objectName: "promptCard:" + promptId

    required property string promptId
    required property string title
    required property string content
    required property var tags
    required property bool favorite
    required property string dateText
    // The record this card shows: its actions work on it, not on whichever record first has its id.
    required property var prompt
    // The keyboard focus on one of its controls brings the whole card into view when it fits.
    readonly property bool revealWhole: true

    Accessible.role: Accessible.Grouping
    Accessible.name: title
    // The arrow keys bring the focus to the card itself (Tab walks its controls instead).
    activeFocusOnTab: false
    focusRingShown: Window.activeFocusItem === card

    // The card itself takes the focus: as a focus scope it would hand it to the control in it that had it last.
    function takeFocus() {
        forceActiveFocus(Qt.OtherFocusReason)
        const inner = Window.activeFocusItem
        if (inner && inner !== card) {
            inner.focus = false
            forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    // A card shown another prompt while the focus is in it (an undo puts one back before it) tells whose it now is.
    onPromptIdChanged: if (activeFocus) ownerAnnouncer.text = title

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            AppLabel {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: card.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: 600
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
                // A label puts its own role in place when assistive technology comes on; the heading is put back.
                Accessible.onRoleChanged: Accessible.role = Accessible.Heading
                Accessible.name: text
                // A title cut short is told whole, on the pointer and to assistive technology.
                Accessible.description: truncated ? text : ""

                // Here rather than in the card, whose size follows its one child.
                Announcer { id: ownerAnnouncer }

                HoverHandler { id: titleHover }
                ToolTip.visible: truncated && titleHover.hovered
                ToolTip.delay: 500
                ToolTip.text: text
            }
            IconButton {
                objectName: "favoriteButton"
                iconName: card.favorite ? "star" : "star_outline"
                tooltip: card.favorite ? Strings.undoFavorite : Strings.favorite
                toggle: true
                on: card.favorite
                Accessible.name: Strings.favoriteThisPrompt
                icon.color: card.favorite ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                onClicked: Library.toggleFavorite(card.prompt)
            }
            IconButton {
                id: menuButton
                objectName: "menuButton"
                iconName: "more_vert"
                tooltip: Strings.showMenu
                onClicked: card.menu().popup(menuButton, 0, menuButton.height)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: contentText.implicitHeight + 24
            radius: 12
            color: Theme.colors.surfaceContainerLow

            FocusRing { shown: contentText.activeFocus; controlRadius: parent.radius }

            // Puts the content into the TextEdit below with its line height; declared before it, so it completes
            // after it.
            TextLineHeight {
                document: contentText.textDocument
                text: card.content
                factor: 1.35
            }

            TextEdit {
                id: contentText
                objectName: "cardContent"
                anchors.fill: parent
                anchors.margins: 12
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 14
                color: Theme.colors.onSurface
                selectionColor: Theme.colors.primaryContainer
                selectedTextColor: Theme.colors.onPrimaryContainer
                persistentSelection: false
                activeFocusOnTab: true
                // A paragraph, not a label: a screen reader reads a card's labels out as it enters the card, and
                // would read the content twice. Its text is what is read; a name would be read with it.
                Accessible.role: Accessible.Paragraph

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: card.contentMenu().openAtPointer()
                }
                Keys.onMenuPressed: card.contentMenu().openAtPointer()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6

            // Counted rather than listed: a card shown another prompt keeps its chips and only renames them, where a
            // list would have them all made again.
            Repeater {
                model: card.tags.length
                TagChip { objectName: "cardTag"; required property int index; text: card.tags[index] ?? "" }
            }
            AppLabel {
                height: 24
                verticalAlignment: Text.AlignVCenter
                text: card.dateText
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
            }
        }

        RowLayout {
            spacing: 8
            AppButton {
                objectName: "copyButton"
                text: Strings.copy
                iconName: "copy"
                onClicked: Library.copyPrompt(card, card.prompt)
            }
            AppButton {
                objectName: "variablesButton"
                text: Strings.replaceVariablesAndCopy
                iconName: "variables"
                onClicked: Library.copyWithVariables(card, card.prompt)
            }
        }
    }

    // The card's two menus are made the first time they open: a page of cards would otherwise build every item
    // of twenty menus before it shows, which held the window up when the library came in.
    property AppMenu cardMenu: null
    property AppMenu textMenu: null

    function menu() {
        if (!cardMenu)
            cardMenu = cardMenuComponent.createObject(card, { parent: card })
        return cardMenu
    }
    function contentMenu() {
        if (!textMenu)
            textMenu = textMenuComponent.createObject(contentText, { parent: contentText, target: contentText })
        return textMenu
    }

    Component {
        id: cardMenuComponent

        AppMenu {
            objectName: "cardMenu"

            onAboutToShow: Navigator.push("menu:PromptCardMenu")
            onAboutToHide: Navigator.pop("menu:PromptCardMenu")

            AppMenuItem { objectName: "editItem"; text: Strings.edit; onTriggered: Library.editPrompt(card.prompt) }
            AppMenuItem { objectName: "duplicateItem"; text: Strings.duplicateAsNew; onTriggered: Library.duplicatePrompt(card.prompt) }
            AppMenuItem { objectName: "deleteItem"; text: Strings.deleteAction; onTriggered: Library.deletePrompt(card.prompt) }
        }
    }
    Component {
        id: textMenuComponent
        TextContextMenu { }
    }
}
