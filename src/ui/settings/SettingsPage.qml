import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The settings page: the language, the theme, the version with a manual update check, feedback, the quick picker's
// shortcut and its paste, and the tray. It keeps nothing of its own: the language lives in the locale controller,
// the theme in the theme, the check in the update service, the shortcut and the tray choice in the shell
// settings, the paste in its own.
Page {
    id: page
    objectName: "settingsPage"

    background: null

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // A row reached with Tab below the fold of a small window scrolls into sight.
        FocusInView { flickable: flickable }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: page.width - 32
            spacing: 0

            AppLabel {
                objectName: "settingsHeading"
                text: Strings.settings
                font.pixelSize: 32
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
                Accessible.onRoleChanged: Accessible.role = Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.preferredHeight: 20 }

            LanguageRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            ThemeRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            VersionRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            FeedbackRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            ShortcutRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            PasteRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            TrayRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            HistoryRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            LibraryRow { Layout.fillWidth: true }
            SettingsDivider { Layout.fillWidth: true }
            RememberRow { Layout.fillWidth: true }
        }
    }
}
