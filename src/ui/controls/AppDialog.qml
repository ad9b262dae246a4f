import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// A modal dialog of the window: reports itself as a route while open, puts the plain cancelling button first
// and the filled confirming button second. Escape and a click beside it dismiss it.
Dialog {
    id: dialog

    property string routeName: "dialog:AppDialog"
    property string cancelText: Strings.cancel
    property string confirmText: Strings.ok
    property bool dismissible: true

    signal cancelPressed()
    signal confirmPressed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 24
    topPadding: 8

    background: Rectangle {
        color: Theme.colors.surfaceContainerHigh
        radius: 28
    }

    header: Label {
        text: dialog.title
        visible: text.length > 0
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 8
        elide: Label.ElideRight
        font.pixelSize: 22
        color: Theme.colors.onSurface
        background: null
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    onAboutToShow: Navigator.push(routeName)
    onAboutToHide: Navigator.pop(routeName)

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            id: cancelButton
            objectName: "cancelButton"
            text: dialog.cancelText
            visible: text.length > 0
            Layout.bottomMargin: 16
            onClicked: dialog.cancelPressed()
        }
        AppButton {
            id: confirmButton
            objectName: "confirmButton"
            text: dialog.confirmText
            filled: true
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            onClicked: dialog.confirmPressed()
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: dialog.opened
        onActivated: dialog.confirmPressed()
    }
}
