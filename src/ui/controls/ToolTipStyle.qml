pragma Singleton
import QtQuick
import QtQuick.Controls
import Lumarquill

// The Material 3 plain tooltip: a small inverse-surface label with 4-px corners a little above its control.
// Controls show their tooltips through the ToolTip attached properties, and those share one tooltip that Qt
// makes the first time any of them shows; a control hands it to apply() when it shows, and it takes this look
// the first time.
QtObject {
    id: style

    property ToolTip styled: null

    readonly property Component container: Component {
        Rectangle {
            implicitHeight: 24
            radius: 4
            color: Theme.colors.inverseSurface
        }
    }
    readonly property Component label: Component {
        Text {
            required property ToolTip tip
            text: tip.text
            font: tip.font
            color: Theme.colors.inverseOnSurface
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }
    readonly property Transition fadeIn: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.OutCubic; duration: 150 }
    }
    readonly property Transition fadeOut: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; easing.type: Easing.InCubic; duration: 75 }
    }

    function apply(tip) {
        if (!tip || tip === styled)
            return
        styled = tip
        // The tooltip's own item, which holds what it shows.
        const host = tip.background.parent
        tip.background = container.createObject(host)
        tip.contentItem = label.createObject(host, { tip: tip })
        tip.font.pixelSize = 12
        tip.font.letterSpacing = 0.4
        tip.horizontalPadding = 8
        tip.verticalPadding = 4
        tip.margins = 8
        tip.y = Qt.binding(() => -tip.implicitHeight - 4)
        tip.enter = fadeIn
        tip.exit = fadeOut
    }
}
