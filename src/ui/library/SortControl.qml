import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarquill

// The library's order: a label and a drop-down of the orders, bound to the store; a choice is kept for the next
// start.
RowLayout {
    id: control
    spacing: 8

    readonly property var orders: [
        { value: "added", text: Strings.sortAsAdded },
        { value: "newest", text: Strings.sortNewest },
        { value: "edited", text: Strings.sortRecentlyEdited },
        { value: "title", text: Strings.sortTitle },
        { value: "used", text: Strings.sortMostUsed }
    ]

    AppLabel {
        text: Strings.sortLabel
        color: Theme.colors.onSurfaceVariant
        Accessible.ignored: true
    }
    ComboBox {
        id: box
        objectName: "sortBox"
        model: control.orders
        textRole: "text"
        valueRole: "value"
        currentIndex: Math.max(0, control.orders.findIndex(order => order.value === PromptStore.sortOrder))
        implicitContentWidthPolicy: ComboBox.WidestText
        Accessible.name: Strings.sortLabel
        onActivated: Library.sortBy(currentValue)

        FocusRing { shown: box.visualFocus; controlRadius: 4 }
    }
}
