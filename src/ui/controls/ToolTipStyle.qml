pragma Singleton
import QtQuick
import QtQuick.Controls
import Lumarquill

// The Material 3 plain tooltip: a small inverse-surface label with 4-px corners a little above its control.
// Controls show their tooltips through the ToolTip attached properties, and those share one tooltip that Qt
// makes on first use; the shell hands it to apply() as it is built, before any text (a cut title is one) reaches
// the style's own label, which would take markup in it for rich text.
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
            textFormat: Text.PlainText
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
        const replaced = tip.contentItem
        tip.contentItem = label.createObject(host, { tip: tip })
        // Put aside but kept, the style's label would still follow the tooltip's text: it lets go of it.
        if (replaced) {
            replaced.textFormat = Text.PlainText
            replaced.text = ""
        }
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
