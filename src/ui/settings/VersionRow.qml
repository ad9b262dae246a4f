import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The version ("v" + version, once it has been read) and the button that checks for an update at once.
SettingsRow {
    id: row

    rowName: "version"
    label: Strings.version

    AppVersionReader { id: reader }

    AppLabel {
        objectName: "versionText"
        visible: reader.version.length > 0
        text: "v" + reader.version
        font.pixelSize: 14
        color: Theme.colors.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        objectName: "updateButton"
        text: Strings.update
        Accessible.name: Strings.version + ": " + text
        onClicked: SettingsActions.checkForUpdates()
    }
}
