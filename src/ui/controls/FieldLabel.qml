import QtQuick
import QtQuick.Controls
import Lumarquill

// The label standing above a form field.
AppLabel {
    property bool invalid: false

    font.pixelSize: 12
    color: invalid ? Theme.colors.error : Theme.colors.onSurfaceVariant
    Accessible.ignored: true
}
