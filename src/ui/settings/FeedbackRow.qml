import QtQuick
import QtQuick.Controls
import Lumarquill

// Feedback by mail: the button opens a new message in the user's mail program.
SettingsRow {
    rowName: "feedback"
    label: Strings.feedback

    AppButton {
        objectName: "contactButton"
        text: Strings.contactInfo
        Accessible.name: Strings.feedback + ": " + text
        onClicked: SettingsActions.contactFeedback()
    }
}
