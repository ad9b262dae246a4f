import QtQuick
import QtQuick.Controls
import Lumarquill

// Takes the JSON text to import; every opening starts with an empty field.
AppDialog {
    id: dialog
    objectName: "importDialog"

    required property DialogRequest request

    routeName: "dialog:ImportDialog"
    title: Strings.importDialogTitle
    confirmText: Strings.importAction
    width: Math.min(720 + leftPadding + rightPadding, parent.width - 48)

    onOpened: area.forceActiveFocus()
    onCancelPressed: close()
    onConfirmPressed: {
        request.accept(area.text)
        close()
    }

    FontMetrics { id: metrics; font: area.font }

    // Between 8 and 10 lines high whatever is pasted; longer text scrolls inside.
    ScrollView {
        id: scroll
        width: parent ? parent.width : 720
        height: Math.min(Math.max(area.implicitHeight, metrics.height * 8 + 24), metrics.height * 10 + 24)
        implicitHeight: height
        contentWidth: availableWidth

        AppTextArea {
            id: area
            // Wraps at the field's width instead of widening with the longest line.
            width: scroll.availableWidth
            objectName: "importField"
            placeholderText: Strings.importHint
            font.family: "monospace"
            Accessible.name: Strings.importHint
            // Tab leaves the field, as it leaves the editor's content field, rather than typing a tab.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        }
    }
}
