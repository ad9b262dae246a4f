import QtQuick
import QtQuick.Controls
import Lumarquill

// The settings page; its rows (language, version, feedback) come with the settings work.
Page {
    background: null

    Label {
        x: 16
        y: 16
        text: Strings.settings
        font.pixelSize: 22
        font.weight: 600
        color: Theme.colors.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
