import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// Offers a newer release: Later or Upgrade. Neither Escape nor a click beside it closes it; the update service
// closes it once it has taken the answer.
AppDialog {
    id: dialog
    objectName: "updateOfferDialog"

    required property DialogRequest request

    routeName: "dialog:UpdateOfferDialog"
    dismissible: false
    title: request ? request.arguments.title : ""
    cancelText: request ? request.arguments.laterLabel : ""
    confirmText: request ? request.arguments.upgradeLabel : ""
    width: Math.min(480, parent.width - 48)

    // In a layout, so the wrapped message's height does not feed back into the dialog's own.
    ColumnLayout {
        width: parent ? parent.width : implicitWidth

        AppLabel {
            objectName: "updateOfferMessage"
            Layout.fillWidth: true
            text: dialog.request ? dialog.request.arguments.message : ""
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Theme.colors.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Asked for (Check for updates), Upgrade is the default button: Enter and Ctrl+Enter upgrade as in any desktop
    // dialog. An offer that came by itself holds the focus on none of its buttons and takes no Ctrl+Enter, so a key
    // meant for something else never answers it; Tab reaches the buttons.
    readonly property bool asked: request ? request.arguments.asked === true : false
    confirmsOnCtrlEnter: asked
    onOpened: if (asked) confirmButton.forceActiveFocus(Qt.TabFocusReason)
    // The request may already be answered and gone while the dialog is closing.
    onCancelPressed: if (request) request.accept(false)
    onConfirmPressed: if (request) request.accept(true)

    Connections {
        target: dialog.request
        function onCloseRequested() { dialog.close() }
    }
}
