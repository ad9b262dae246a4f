import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The placeholders of the chosen prompt, one field each in order of first appearance, filled by the same form
// as the fill dialog: Tab moves between them, Enter copies the filled text, Escape goes back to the list.
ColumnLayout {
    id: fields
    spacing: 6

    function focusFirst() {
        if (repeater.count > 0)
            repeater.itemAt(0).forceField()
    }

    function values() {
        const result = []
        for (let i = 0; i < repeater.count; ++i)
            result.push(repeater.itemAt(i).text)
        return result
    }

    // Scrolls the fields so that item (a field or a value under it) is in sight.
    function reveal(item) {
        const at = item.mapToItem(column, 0, 0)
        if (at.y < flick.contentY)
            flick.contentY = at.y
        else if (at.y + item.height > flick.contentY + flick.height)
            flick.contentY = at.y + item.height - flick.height + 24
    }

    function submit() {
        const text = form.submit(values())
        if (text === undefined || text === null) {
            if (form.invalidFields.length > 0)
                repeater.itemAt(form.invalidFields[0]).forceField()
            return
        }
        Picker.copyFilled(text, values())
    }

    VariableFillForm {
        id: form
        content: Picker.fillContent
    }

    AppLabel {
        objectName: "pickerFillTitle"
        Layout.fillWidth: true
        text: Picker.currentTitle
        elide: Text.ElideRight
        font.pixelSize: 16
        font.weight: Font.Medium
        color: Theme.colors.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    AppLabel {
        Layout.fillWidth: true
        text: Strings.pickerFillHint
        font.pixelSize: 12
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    AppLabel {
        objectName: "pickerPlaceholderHint"
        Layout.fillWidth: true
        visible: text.length > 0
        text: { Strings.language; return Strings.placeholderHint(Picker.fillContent) }
        elide: Text.ElideRight
        font.pixelSize: 12
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Flickable {
        id: flick
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 6

            Repeater {
                id: repeater
                model: form.names

                ColumnLayout {
                    required property string modelData
                    required property int index
                    property alias text: field.text
                    readonly property bool invalid: form.invalidFields.indexOf(index) >= 0
                    function forceField() { field.forceActiveFocus() }

                    Layout.fillWidth: true
                    spacing: 4

                    FieldLabel { text: modelData; invalid: parent.invalid }
                    AppTextField {
                        id: field
                        objectName: "pickerField:" + modelData
                        Layout.fillWidth: true
                        hasError: parent.invalid
                        Accessible.name: modelData
                        onActiveFocusChanged: if (activeFocus) Qt.callLater(() => { if (field.activeFocus) fields.reveal(field) })
                        Keys.onReturnPressed: fields.submit()
                        Keys.onEnterPressed: fields.submit()
                        Keys.onEscapePressed: Picker.back()
                        Keys.onDownPressed: event => { event.accepted = remembered.enter() }
                    }
                    RememberedValues {
                        id: remembered
                        Layout.fillWidth: true
                        name: modelData
                        field: field
                        onValueFocused: row => fields.reveal(row)
                    }
                    FieldError { objectName: "pickerFieldError:" + modelData; text: Strings.fillVariablesMessage(modelData); shown: parent.invalid }
                }
            }
        }
    }
}
