import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The language choice: three chips marked from the saved choice; a press always applies its choice.
SettingsRow {
    id: row

    // "system", "en", "zh", or "other" for a saved language that none of the chips stands for.
    readonly property string choice: Strings.localeController ? Strings.localeController.choice : "system"

    rowName: "language"
    label: Strings.languageLabel

    Repeater {
        model: [
            { choice: "system", text: Strings.followSystem },
            { choice: "en", text: Strings.english },
            { choice: "zh", text: Strings.chinese }
        ]
        delegate: FilterChip {
            required property var modelData
            objectName: "languageChip:" + modelData.choice
            text: modelData.text
            selected: row.choice === modelData.choice
            accessibleRole: Accessible.RadioButton
            onClicked: SettingsActions.chooseLanguage(modelData.choice)
        }
    }
}
