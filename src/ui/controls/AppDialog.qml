import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumarquill

// A modal dialog of the window: reports itself as a route while open, puts the plain cancelling button first
// and the filled confirming button second. Escape and a click beside it dismiss it.
// It is never taller than the window less a margin: what a dialog declares goes into a body that scrolls
// (by wheel, and to wherever the keyboard focus goes), while the title and the buttons stay in place.
Dialog {
    id: dialog

    property string routeName: "dialog:AppDialog"
    property string cancelText: Strings.cancel
    property string confirmText: Strings.ok
    // A second action between the two, shown only when named.
    property string otherText: ""
    property bool dismissible: true
    // Ctrl+Enter confirms wherever the focus is in the dialog.
    property bool confirmsOnCtrlEnter: true
    // Space kept free between the dialog and the window's top and bottom edges.
    property real windowMargin: 24

    default property alias bodyData: bodyColumn.data
    readonly property alias confirmButton: confirmButton
    readonly property alias cancelButton: cancelButton
    readonly property alias otherButton: otherButton

    // Scrolls the body so that the item (part of the body) is seen.
    function reveal(item) { focusInView.reveal(item) }

    signal cancelPressed()
    signal confirmPressed()
    signal otherPressed()

    // How far up from the window's foot a notice shown over the dialogs reaches: the dialog ends above it,
    // higher and, where it must, shorter (its body scrolls), so that the notice covers none of its buttons.
    readonly property real noticeRoom: ApplicationWindow.window && ApplicationWindow.window.noticeRoom !== undefined
        ? ApplicationWindow.window.noticeRoom : 0
    readonly property real lowestEdge: parent ? parent.height - Math.max(windowMargin, noticeRoom + 8) : 0

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(windowMargin, Math.min((parent.height - height) / 2, lowestEdge - height)) : 0
    modal: true
    // The style's dim is a light grey in its dark theme, which lifts the page behind instead of setting it back;
    // the dark theme dims with the scheme's scrim.
    Overlay.modal: Rectangle {
        readonly property color scrim: Theme.colors.scrim
        color: Theme.dark ? Qt.rgba(scrim.r, scrim.g, scrim.b, 0.6) : dialog.Material.backgroundDimColor
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    focus: true
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 24
    topPadding: 8
    height: parent ? Math.min(implicitHeight, lowestEdge - windowMargin) : implicitHeight

    contentItem: Flickable {
        id: body
        objectName: "dialogBody"
        implicitWidth: bodyColumn.implicitWidth
        implicitHeight: bodyColumn.implicitHeight
        contentWidth: width
        contentHeight: bodyColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Still when everything fits, so a drag in a field selects text instead of moving the body.
        interactive: contentHeight > height
        // In the padding beside the body, so it never covers a field.
        ScrollBar.vertical: AppScrollBar {
            parent: body.parent
            anchors.top: body.top
            anchors.bottom: body.bottom
            anchors.left: body.right
            anchors.leftMargin: 6
            policy: body.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: bodyColumn
            width: body.width
        }
    }

    FocusInView {
        id: focusInView
        flickable: body
    }

    background: Rectangle {
        color: Theme.colors.surfaceContainerHigh
        radius: 28
    }

    header: AppLabel {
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
            id: otherButton
            objectName: "otherButton"
            text: dialog.otherText
            visible: text.length > 0
            Layout.bottomMargin: 16
            onClicked: dialog.otherPressed()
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
        enabled: dialog.opened && dialog.confirmsOnCtrlEnter
        onActivated: dialog.confirmPressed()
    }
}
