import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Lumarquill

// The Material 3 circular progress indicator for work of unknown length: a primary-coloured arc with rounded
// ends that grows and shrinks as it turns.
BusyIndicator {
    id: indicator

    padding: 4

    contentItem: Item {
        implicitWidth: 40
        implicitHeight: 40
        opacity: indicator.running ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Shape {
            id: spinner
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            layer.smooth: true

            // The arc's length, and how far its tail has moved on: it stretches with its tail still, then
            // shrinks as the tail catches up, so it keeps going round.
            property real sweep: 20
            property real tail: 0
            property real lapStart: 0
            readonly property bool spinning: indicator.running && indicator.visible

            ShapePath {
                strokeColor: Theme.colors.primary
                strokeWidth: 4
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                PathAngleArc {
                    centerX: spinner.width / 2
                    centerY: spinner.height / 2
                    radiusX: spinner.width / 2 - 2
                    radiusY: spinner.height / 2 - 2
                    startAngle: spinner.lapStart + spinner.tail - 90
                    sweepAngle: spinner.sweep
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1568
                loops: Animation.Infinite
                running: spinner.spinning
            }
            SequentialAnimation {
                running: spinner.spinning
                loops: Animation.Infinite
                NumberAnimation { target: spinner; property: "sweep"; from: 20; to: 270; duration: 666; easing.type: Easing.InOutCubic }
                ParallelAnimation {
                    NumberAnimation { target: spinner; property: "sweep"; from: 270; to: 20; duration: 666; easing.type: Easing.InOutCubic }
                    NumberAnimation { target: spinner; property: "tail"; from: 0; to: 250; duration: 666; easing.type: Easing.InOutCubic }
                }
                ScriptAction {
                    script: {
                        spinner.lapStart = (spinner.lapStart + 250) % 360
                        spinner.tail = 0
                    }
                }
            }
        }
    }
}
