import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Whether the values typed into templates are kept to be offered again, and Forget, which erases them all.
// Under it, where they are kept and where they show.
ColumnLayout {
    spacing: 0

    SettingsRow {
        Layout.fillWidth: true
        rowName: "rememberValues"
        label: Strings.rememberValues

        AppButton {
            objectName: "forgetValuesButton"
            text: Strings.forgetValues
            enabled: TemplateValues.hasValues
            Accessible.name: Strings.rememberValues + ": " + text
            onClicked: TemplateValues.forget()
        }
        AppSwitch {
            objectName: "rememberValuesSwitch"
            checked: TemplateValues.enabled
            onToggled: TemplateValues.enabled = checked
            Accessible.name: Strings.rememberValues
            Accessible.description: note.text
        }
    }
    AppLabel {
        id: note
        objectName: "rememberValuesNote"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        text: Strings.rememberValuesHelp
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
