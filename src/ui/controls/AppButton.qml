import QtQuick
import QtQuick.Controls
import Lumarquill

// A text button; "filled" marks the confirming action of a dialog or form.
Button {
    id: button

    property bool filled: false
    property string iconName

    highlighted: filled
    flat: !filled
    icon.source: iconName ? "qrc:/qt/qml/Lumarquill/icons/" + iconName + ".svg" : ""
    icon.width: 18
    icon.height: 18
    focusPolicy: Qt.StrongFocus
    font.capitalization: Font.MixedCase

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
}
