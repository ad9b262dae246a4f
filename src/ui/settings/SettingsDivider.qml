import QtQuick
import Lumarquill

// The thin line between two settings rows.
Rectangle {
    implicitHeight: 1
    color: Theme.colors.outlineVariant
    Accessible.ignored: true
}
