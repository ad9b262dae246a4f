import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Creates a prompt (no prompt given) or edits one; validates only when Create/Save is pressed.
AppDialog {
    id: dialog
    objectName: "editorDialog"

    required property DialogRequest request

    routeName: "dialog:PromptEditorDialog"
    title: form.editMode ? Strings.editPromptTitle : Strings.newPromptTitle
    confirmText: form.editMode ? Strings.save : Strings.create
    width: Math.min(720 + leftPadding + rightPadding, parent.width - 48)

    PromptEditorForm {
        id: form
        prompt: dialog.request ? dialog.request.arguments.prompt : null
    }

    onOpened: titleField.forceActiveFocus()
    onCancelPressed: {
        close()
        form.cancel()
    }
    onConfirmPressed: {
        const result = form.submit(titleField.text, contentArea.text, tagsField.text)
        if (result === undefined || result === null) {
            // The first field in error takes the focus, which brings it into view.
            if (form.titleInvalid)
                titleField.forceActiveFocus()
            else if (form.contentInvalid)
                contentArea.forceActiveFocus()
            return
        }
        request.accept(result)
        close()
    }

    FontMetrics { id: metrics; font: contentArea.font }

    ColumnLayout {
        width: parent ? parent.width : 720
        spacing: 6

        FieldLabel { text: Strings.titleLabel; invalid: form.titleInvalid }
        AppTextField {
            id: titleField
            objectName: "titleField"
            Layout.fillWidth: true
            text: form.initialTitle
            hasError: form.titleInvalid
            Accessible.name: Strings.titleLabel
            onAccepted: dialog.confirmPressed()
        }
        FieldError { objectName: "titleError"; text: Strings.titleLabel; shown: form.titleInvalid }

        FieldLabel { text: Strings.contentLabel; invalid: form.contentInvalid; Layout.topMargin: 8 }
        ScrollView {
            id: contentScroll
            Layout.fillWidth: true
            contentWidth: availableWidth
            Layout.preferredHeight: Math.min(Math.max(contentArea.implicitHeight, metrics.height * 6 + 24),
                                             metrics.height * 14 + 24)
            AppTextArea {
                id: contentArea
                objectName: "contentField"
                // Wraps at the field's width instead of widening with the longest line: the scroll view gives a
                // text area its own width, and a width bound here as well would fight it while the dialog lays
                // out, sizing the field by two widths in turn.
                text: form.initialContent
                hasError: form.contentInvalid
                Accessible.name: Strings.contentLabel
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: tagsField
                KeyNavigation.backtab: titleField
            }
        }
        FieldError { objectName: "contentError"; text: Strings.contentLabel; shown: form.contentInvalid }
        // Braces that look like a placeholder but are not one ({城市}, { name }) are copied as they are.
        AppLabel {
            objectName: "placeholderHint"
            Layout.fillWidth: true
            visible: text.length > 0
            text: { Strings.language; return Strings.placeholderHint(contentArea.text) }
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.colors.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        FieldLabel { text: Strings.tagsLabel; Layout.topMargin: 8 }
        AppTextField {
            id: tagsField
            objectName: "tagsField"
            Layout.fillWidth: true
            text: form.initialTags
            Accessible.name: Strings.tagsLabel
            onAccepted: dialog.confirmPressed()
        }
    }
}
