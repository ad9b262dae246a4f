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
    // The room the page keeps at the window's foot for controls that a notice must leave in sight.
    readonly property real bottomBarReserve: body.item && body.item.bottomBarReserve !== undefined ? body.item.bottomBarReserve : 0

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
                    color: Theme.colors.onPrimary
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

    // From any page: to the library's search, the sheet of shortcuts, and out of the application. A dialog open
    // keeps these keys (its own shortcuts are blocked the same way by Qt's modal popups).
    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: {
            shell.selectPage("library")
            if (body.item && body.item.focusSearch)
                body.item.focusSearch()
        }
    }
    Shortcut {
        // Ctrl+? as the keyboard gives it: with Shift, or the slash under it.
        sequences: ["F1", "Ctrl+?", "Ctrl+Shift+?", "Ctrl+Shift+/"]
        onActivated: Dialogs.showShortcuts(ShellSettings.shortcutProblem.length === 0 ? ShellSettings.shortcut : "")
    }
    // Written out: Windows has no standard key to quit.
    Shortcut {
        sequences: ["Ctrl+Q"]
        onActivated: ShellSettings.quitApplication()
    }

    // Built anew each time it becomes the body.
    Loader {
        id: body
        objectName: "pageLoader"
        anchors.fill: parent
        sourceComponent: shell.selectedPage === "library" ? libraryPage : settingsPage
        focus: true
    }

    Component { id: libraryPage; LibraryPage {} }
    Component { id: settingsPage; SettingsPage {} }
}
