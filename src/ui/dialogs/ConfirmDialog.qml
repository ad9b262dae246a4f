import QtQuick
import QtQuick.Controls
import Lumarquill

// Asks to confirm an action: the confirming button (named after the action when the flow names it, else OK) yields true; Cancel, Escape or a click beside it yield false.
AppDialog {
    id: dialog
    objectName: "confirmDialog"

    required property DialogRequest request

    routeName: "dialog:ConfirmDialog"
    title: request ? request.arguments.title : ""
    confirmText: request && request.arguments.confirmText ? request.arguments.confirmText : Strings.ok
    width: Math.min(480, parent.width - 48)

    AppLabel {
        width: parent ? parent.width : implicitWidth
        text: dialog.request ? dialog.request.arguments.message : ""
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Theme.colors.onSurfaceVariant
    }

    // The confirming button is the default one: it holds the focus, so Enter confirms as in any desktop dialog.
    onOpened: confirmButton.forceActiveFocus(Qt.TabFocusReason)
    onCancelPressed: close()
    onConfirmPressed: {
        request.accept(true)
        close()
    }
}
