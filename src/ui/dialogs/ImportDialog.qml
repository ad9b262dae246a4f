import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Takes the JSON text to import; every opening starts with an empty field. A paste too long for the field to
// lay out without stalling the window (a whole library) is held aside and the field shows how long it is.
AppDialog {
    id: dialog
    objectName: "importDialog"

    required property DialogRequest request

    routeName: "dialog:ImportDialog"
    title: Strings.importDialogTitle
    confirmText: Strings.importAction
    width: Math.min(720 + leftPadding + rightPadding, parent.width - 48)

    onOpened: area.forceActiveFocus()
    onCancelPressed: close()
    onConfirmPressed: {
        request.accept(pasted.held ? pasted.handOn() : area.text)
        close()
    }

    PastedText { id: pasted; store: PromptStore }

    FontMetrics { id: metrics; font: area.font }

    // Between 8 and 10 lines high whatever is pasted; longer text scrolls inside.
    ScrollView {
        id: scroll
        visible: !pasted.held
        width: parent ? parent.width : 720
        height: Math.min(Math.max(area.implicitHeight, metrics.height * 8 + 24), metrics.height * 10 + 24)
        implicitHeight: height
        contentWidth: availableWidth

        AppTextArea {
            id: area
            // Wraps at the field's width instead of widening with the longest line.
            width: scroll.availableWidth
            objectName: "importField"
            placeholderText: Strings.importHint
            font.family: "monospace"
            Accessible.name: Strings.importHint
            // Tab leaves the field, as it leaves the editor's content field, rather than typing a tab.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            takesPaste: function() {
                if (!pasted.take(text.substring(0, selectionStart), text.substring(selectionEnd)))
                    return false
                clear()
                summary.forceActiveFocus()
                return true
            }
            takesSelectionPaste: function(position) {
                if (!pasted.takeSelection(text.substring(0, position), text.substring(position)))
                    return false
                clear()
                summary.forceActiveFocus()
                return true
            }
        }
    }

    // In the field's place while a long paste is held: what was pasted, and a way back to an empty field.
    Rectangle {
        id: summary
        objectName: "importSummary"
        visible: pasted.held
        width: scroll.width
        height: metrics.height * 8 + 24
        color: Theme.fieldBackground
        radius: Theme.fieldRadius
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? Theme.colors.primary : Theme.outline
        activeFocusOnTab: true

        function again() {
            // Another paste takes the place of the one held; a short one goes into the field.
            if (pasted.take("", ""))
                return
            pasted.clear()
            area.forceActiveFocus()
            area.paste()
        }
        function back() {
            // What was in the field before the paste comes back; only the paste goes.
            const at = pasted.pastedAt()
            area.text = pasted.clear()
            area.cursorPosition = at
            area.forceActiveFocus()
        }

        Accessible.role: Accessible.StaticText
        Accessible.focusable: true
        Accessible.name: summaryText.text
        Accessible.description: Strings.importHint
        Keys.onPressed: (event) => {
            if (event.matches(StandardKey.Paste)) {
                again()
                event.accepted = true
            } else if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
                back()
                event.accepted = true
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            AppLabel {
                id: summaryText
                objectName: "importSummaryText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: { Strings.language; return Strings.pastedSummary(pasted.length) }
                color: Theme.colors.onSurface
                Accessible.ignored: true
            }
            Item { Layout.fillHeight: true }
            AppButton {
                objectName: "clearPasted"
                text: Strings.clearPasted
                onClicked: summary.back()
            }
        }
    }
}
