import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The values last used for one placeholder name, newest first, under its field. A click takes one; from the
// field, Down moves into the list, Up and Down move in it, Enter takes the value, Escape goes back. Taking a
// value only fills the field: the field itself is never filled in advance.
ColumnLayout {
    id: list

    // The placeholder name, and the field a value goes into.
    required property string name
    required property Item field
    readonly property var values: { TemplateValues.revision; TemplateValues.enabled; return TemplateValues.valuesFor(name) }
    readonly property int count: repeater.count

    // A value took the focus (from the keyboard), for a scrolling parent to bring it into view.
    signal valueFocused(Item row)

    objectName: "rememberedValues:" + name
    visible: count > 0
    spacing: 0
    Accessible.role: Accessible.List
    Accessible.name: Strings.recentValuesFor(name)

    // From the field: the newest value takes the focus. False when there is none, so Down does what it did.
    function enter() {
        if (repeater.count === 0)
            return false
        repeater.itemAt(0).forceActiveFocus()
        return true
    }

    function take(value) {
        field.text = value
        field.forceActiveFocus()
        field.cursorPosition = value.length
    }

    Repeater {
        id: repeater
        model: list.values

        ItemDelegate {
            id: row
            required property string modelData
            required property int index

            objectName: "rememberedValue:" + list.name + ":" + index
            Layout.fillWidth: true
            implicitHeight: 32
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            activeFocusOnTab: false
            highlighted: activeFocus
            text: modelData

            contentItem: AppLabel {
                text: row.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 13
                color: Theme.colors.onSurfaceVariant
                Accessible.ignored: true
            }
            FocusRing { shown: row.activeFocus; controlRadius: 4; gap: -2 }

            Accessible.role: Accessible.ListItem
            Accessible.name: modelData
            Accessible.focusable: true
            Accessible.focused: activeFocus
            Accessible.onPressAction: list.take(modelData)

            onActiveFocusChanged: if (activeFocus) list.valueFocused(row)
            onClicked: list.take(modelData)
            Keys.onReturnPressed: list.take(modelData)
            Keys.onEnterPressed: list.take(modelData)
            Keys.onEscapePressed: list.field.forceActiveFocus()
            Keys.onUpPressed: {
                if (index === 0)
                    list.field.forceActiveFocus()
                else
                    repeater.itemAt(index - 1).forceActiveFocus()
            }
            Keys.onDownPressed: {
                if (index + 1 < repeater.count)
                    repeater.itemAt(index + 1).forceActiveFocus()
            }
        }
    }
}
