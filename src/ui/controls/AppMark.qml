import QtQuick
import QtQuick.Controls.impl
import Lumarquill

// The application's mark, tinted with the scheme's primary colour.
IconImage {
    source: "qrc:/qt/qml/Lumarquill/icons/mark.svg"
    sourceSize.width: 24
    sourceSize.height: 24
    color: Theme.colors.primary
    Accessible.ignored: true
}
