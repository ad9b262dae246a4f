import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Asks a value for each placeholder of a content, in order of first appearance, and yields the filled text.
AppDialog {
    id: dialog
    objectName: "variablesDialog"

    required property DialogRequest request

    routeName: "dialog:VariableFillDialog"
    title: Strings.fillVariables
    confirmText: Strings.generateAndCopy
    width: Math.min(560 + leftPadding + rightPadding, parent.width - 48)

    VariableFillForm {
        id: form
        content: dialog.request ? dialog.request.arguments.content : ""
    }

    function values() {
        const result = []
        for (let i = 0; i < fields.count; ++i)
            result.push(fields.itemAt(i).text)
        return result
    }

    onOpened: if (fields.count > 0) fields.itemAt(0).forceField()
    onCancelPressed: close()
    onConfirmPressed: {
        const text = form.submit(values())
        if (text === undefined || text === null) {
            // The first empty field takes the focus, which brings it and its message into view.
            if (form.invalidFields.length > 0)
                fields.itemAt(form.invalidFields[0]).forceField()
            return
        }
        request.accept({ text: text, values: values() })
        close()
    }

    ColumnLayout {
        width: parent ? parent.width : 560
        spacing: 6

        Repeater {
            id: fields
            model: form.names

            ColumnLayout {
                required property string modelData
                required property int index
                property alias text: field.text
                // Scrolled into view with its label and message, not the field alone.
                readonly property bool revealWhole: true
                function forceField() { field.forceActiveFocus() }

                Layout.fillWidth: true
                spacing: 4
                readonly property bool invalid: form.invalidFields.indexOf(index) >= 0

                FieldLabel { text: modelData; invalid: parent.invalid }
                AppTextField {
                    id: field
                    objectName: "variableField:" + modelData
                    Layout.fillWidth: true
                    hasError: parent.invalid
                    Accessible.name: modelData
                    onAccepted: dialog.confirmPressed()
                    Keys.onDownPressed: event => { event.accepted = remembered.enter() }
                }
                RememberedValues { id: remembered; Layout.fillWidth: true; name: modelData; field: field }
                FieldError { objectName: "variableError:" + modelData; text: Strings.fillVariablesMessage(modelData); shown: parent.invalid }
            }
        }
    }
}
