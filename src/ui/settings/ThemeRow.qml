import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The theme choice: the desktop's preference, light or dark. A press applies its choice at once and saves it.
SettingsRow {
    id: row

    rowName: "theme"
    label: Strings.themeLabel

    Repeater {
        model: [
            { choice: "system", text: Strings.followSystem },
            { choice: "light", text: Strings.themeLight },
            { choice: "dark", text: Strings.themeDark }
        ]
        delegate: FilterChip {
            required property var modelData
            objectName: "themeChip:" + modelData.choice
            text: modelData.text
            selected: Theme.choice === modelData.choice
            accessibleRole: Accessible.RadioButton
            onClicked: Theme.choose(modelData.choice)
        }
    }
}
