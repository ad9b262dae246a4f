import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumarquill

// The one screen of the window: title bar, navigation drawer and the current page.
// The page choice is not saved: every start shows the library.
Page {
    id: shell

    // "library" or "settings"
    property string selectedPage: "library"

    function selectPage(page) {
        selectedPage = page
        drawer.close()
    }

    background: Rectangle { color: Theme.windowBackground }

    // Every tooltip of the window is this one, styled before it shows anything.
    Component.onCompleted: ToolTipStyle.apply(ToolTip.toolTip)

    header: ToolBar {
        Material.elevation: 0
        Material.background: Theme.windowBackground
        Material.foreground: Theme.colors.onSurface

        RowLayout {
            anchors.fill: parent
            spacing: 0

            IconButton {
                id: drawerButton
                objectName: "drawerButton"
                iconName: "menu"
                tooltip: Strings.openNavigationMenu
                onClicked: drawer.open()
            }
            AppMark {
                Layout.leftMargin: 8
            }
            AppLabel {
                Layout.leftMargin: 8
                text: "Lumarquill"
                font.pixelSize: 20
                font.weight: 600
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
                Accessible.onRoleChanged: Accessible.role = Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }

            IconButton {
                objectName: "favoritesAction"
                visible: shell.selectedPage === "library"
                iconName: PromptStore.showOnlyFavorites ? "star" : "star_outline"
                icon.color: PromptStore.showOnlyFavorites ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                tooltip: PromptStore.showOnlyFavorites ? Strings.all : Strings.favorite
                toggle: true
                on: PromptStore.showOnlyFavorites
                Accessible.name: Strings.showFavoritesOnly
                onClicked: Library.toggleFavoritesFilter()
            }
            IconButton {
                objectName: "exportAction"
                visible: shell.selectedPage === "library"
                iconName: "export"
                tooltip: Strings.exportTooltip
                onClicked: Library.exportJson(shell)
            }
            IconButton {
                objectName: "importAction"
                visible: shell.selectedPage === "library"
                iconName: "import"
                tooltip: Strings.importTooltip
                onClicked: Library.importJson(shell)
            }
            Item { Layout.preferredWidth: 8 }
        }
    }

    AppDrawer {
        id: drawer
        objectName: "drawer"
        Accessible.name: Strings.navigation

        width: Math.min(shell.width * 0.8, 304)
        height: shell.height
        // The entries take the keyboard while it is open: the arrow keys move between them, Enter opens one,
        // Escape closes it, and the focus goes back to the button that opens it.
        focus: true
        onOpened: (shell.selectedPage === "settings" ? settingsEntry : libraryEntry).forceActiveFocus()
        onClosed: drawerButton.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Accessible.role: Accessible.List
            Accessible.name: Strings.navigation

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 128
                Layout.margins: 12
                Layout.bottomMargin: 8
                radius: 16
                color: Theme.colors.primary
                AppLabel {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    text: "Lumarquill"
                    color: "white"
                    font.pixelSize: 24
                }
            }
            DrawerEntry {
                id: libraryEntry
                objectName: "libraryEntry"
                text: Strings.promptLibrary
                iconName: "library"
                selected: shell.selectedPage === "library"
                onClicked: shell.selectPage("library")
                KeyNavigation.down: settingsEntry
                KeyNavigation.up: settingsEntry
            }
            DrawerEntry {
                id: settingsEntry
                objectName: "settingsEntry"
                text: Strings.settings
                iconName: "settings"
                selected: shell.selectedPage === "settings"
                onClicked: shell.selectPage("settings")
                KeyNavigation.down: libraryEntry
                KeyNavigation.up: libraryEntry
            }
            Item { Layout.fillHeight: true }
        }
    }

    // The focus goes back to the drawer's button when the page changes: the new page is told by its name.
    Announcer { id: pageAnnouncer; objectName: "pageAnnouncer" }
    onSelectedPageChanged: pageAnnouncer.text = selectedPage === "settings" ? Strings.settings : Strings.promptLibrary

    // Built anew each time it becomes the body.
    Loader {
        anchors.fill: parent
        sourceComponent: shell.selectedPage === "library" ? libraryPage : settingsPage
        focus: true
    }

    Component { id: libraryPage; LibraryPage {} }
    Component { id: settingsPage; SettingsPage {} }
}
