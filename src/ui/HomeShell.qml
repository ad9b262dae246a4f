import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumarquill

// The one screen of the window: title bar, navigation drawer and the current page.
Page {
    id: shell

    background: Rectangle { color: Theme.windowBackground }

    header: ToolBar {
        Material.elevation: 0
        Material.background: Theme.windowBackground
        Material.foreground: Theme.colors.onSurface

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: drawerButton
                icon.source: "qrc:/qt/qml/Lumarquill/icons/menu.svg"
                Accessible.name: qsTr("Open navigation")
                onClicked: drawer.open()
            }
            AppMark {
                Layout.leftMargin: 8
            }
            Label {
                Layout.leftMargin: 8
                text: "Lumarquill"
                font.pixelSize: 20
                font.weight: 600
                color: Theme.colors.onSurface
            }
            Item { Layout.fillWidth: true }
            Item { Layout.preferredWidth: 8 }
        }
    }

    Drawer {
        id: drawer
        width: Math.min(shell.width * 0.8, 304)
        height: shell.height

        Rectangle {
            width: parent.width
            height: 120
            color: Theme.colors.primary
            Label {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 16
                text: "Lumarquill"
                color: "white"
                font.pixelSize: 24
            }
        }
    }
}
