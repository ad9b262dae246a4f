import QtQuick
import QtQuick.Templates as T
import Lumarquill

// A thin rounded scroll handle without a track. It shows faintly while the view scrolls or the pointer is near,
// grows and darkens under the pointer and while dragged, and fades away a moment after the view comes to rest.
T.ScrollBar {
    id: bar

    readonly property bool engaged: pressed || hovered
    readonly property bool shown: policy === T.ScrollBar.AlwaysOn || (active && size < 1.0)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    minimumSize: horizontal ? height / Math.max(width, 1) : width / Math.max(height, 1)
    visible: policy !== T.ScrollBar.AlwaysOff

    contentItem: Item {
        implicitWidth: 12
        implicitHeight: 12
        opacity: 0

        Rectangle {
            readonly property real thickness: bar.engaged ? 8 : 4
            anchors.right: bar.horizontal ? undefined : parent.right
            anchors.bottom: bar.horizontal ? parent.bottom : undefined
            width: bar.horizontal ? parent.width : thickness
            height: bar.horizontal ? thickness : parent.height
            radius: thickness / 2
            color: Theme.colors.onSurfaceVariant
            opacity: bar.pressed ? 0.6 : bar.hovered ? 0.45 : 0.3
            Behavior on width { enabled: !bar.horizontal; NumberAnimation { duration: 100 } }
            Behavior on height { enabled: bar.horizontal; NumberAnimation { duration: 100 } }
        }
    }

    background: null

    states: State {
        name: "shown"
        when: bar.shown
        PropertyChanges { target: bar.contentItem; opacity: 1 }
    }
    transitions: [
        Transition {
            to: "shown"
            NumberAnimation { property: "opacity"; duration: 100 }
        },
        Transition {
            from: "shown"
            // It stays a moment after the view stops, so it does not blink between two turns of the wheel.
            SequentialAnimation {
                PauseAnimation { duration: 1200 }
                NumberAnimation { property: "opacity"; duration: 300 }
            }
        }
    ]
}
