import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumarquill

// The quick picker: a compact window on top of everything, centred on the screen with the pointer. Typing
// filters, the arrows and page keys move the selection, Enter copies (or asks for the placeholders first),
// Ctrl+Enter copies the content as it is, Escape goes back a step. Created once with the application and only
// shown and hidden, so it appears at once.
Window {
    id: picker
    objectName: "pickerWindow"

    width: 640
    height: 460
    visible: false
    // Its own top-level window: it shows while the main window is hidden or minimised.
    transientParent: null
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: Strings.quickPicker
    color: "transparent"

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.cardBackground
    Material.foreground: Theme.colors.onSurface

    readonly property bool filling: Picker.fillContent.length > 0

    Connections {
        target: Picker
        function onShownChanged() {
            if (Picker.shown) {
                const at = Picker.placement(picker.width, picker.height)
                picker.x = at.x
                picker.y = at.y
                picker.show()
                picker.raise()
                picker.requestActivate()
                search.forceActiveFocus()
            } else {
                picker.hide()
            }
        }
        function onRaiseRequested() {
            picker.raise()
            picker.requestActivate()
            search.forceActiveFocus()
        }
        function onFillContentChanged() {
            if (picker.filling)
                fields.focusFirst()
            else
                search.forceActiveFocus()
        }
    }

    // Closing it by the window manager only hides it: it must never end the application.
    onClosing: close => {
        close.accepted = false
        Picker.back()
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        objectName: "pickerFrame"
        radius: Picker.roundedCorners ? 16 : 0
        color: Theme.colors.surfaceContainerLow
        border.width: 1
        border.color: Theme.colors.outlineVariant

        // The count and the chosen prompt change under the search field, which keeps the focus.
        Announcer {
            objectName: "pickerAnnouncer"
            text: picker.visible && !picker.filling ? search.Accessible.description : ""
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            AppTextField {
                id: search
                objectName: "pickerSearch"
                Layout.fillWidth: true
                visible: !picker.filling
                placeholderText: Strings.pickerSearchHint
                text: Picker.query
                onTextEdited: Picker.query = text
                Accessible.name: Strings.pickerSearchHint
                // What a screen reader says as the list changes under the field that keeps the focus.
                Accessible.description: count.text + (Picker.currentTitle.length > 0 ? ". " + Picker.currentTitle : "")

                Keys.onPressed: event => picker.listKey(event)
            }

            AppLabel {
                id: count
                objectName: "pickerCount"
                visible: !picker.filling
                text: Strings.pickerCount(Picker.totalMatched)
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            PickerResultList {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !picker.filling
            }

            // The keys of the list, always in sight.
            AppLabel {
                objectName: "pickerKeys"
                Layout.fillWidth: true
                visible: !picker.filling
                text: Strings.pickerFooter
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.colors.onSurfaceVariant
            }

            PickerFields {
                id: fields
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: picker.filling
            }
        }
    }

    // The keys of the list, pressed while the search field has the focus.
    function listKey(event) {
        const page = Math.max(1, list.rowsPerPage)
        switch (event.key) {
        case Qt.Key_Up: Picker.move(-1); break
        case Qt.Key_Down: Picker.move(1); break
        case Qt.Key_PageUp: Picker.move(-page); break
        case Qt.Key_PageDown: Picker.move(page); break
        case Qt.Key_Home: Picker.currentIndex = 0; break
        case Qt.Key_End: Picker.currentIndex = Picker.totalMatched; break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            Picker.choose(Picker.currentIndex, (event.modifiers & Qt.ControlModifier) !== 0)
            break
        case Qt.Key_Escape: Picker.back(); break
        default: return
        }
        event.accepted = true
    }
}
