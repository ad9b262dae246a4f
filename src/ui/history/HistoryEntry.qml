import QtQuick
import QtQuick.Controls
import Lumarquill

// One kept copy: when and why it was kept, what it holds, and its three actions. The buttons wrap below each
// other in a narrow window; each tells a screen reader which copy it acts on.
Column {
    id: entry
    objectName: "historyEntry:" + index

    required property int index
    required property string when
    required property string why
    required property string countText
    required property string sizeText
    required property bool readable
    required property string summary
    readonly property Item firstAction: restoreButton

    signal revealed(Item item)

    // Room at the sides for the focus ring of a button at the edge.
    readonly property real innerWidth: width - leftPadding - rightPadding

    spacing: 4
    topPadding: 12
    bottomPadding: 12
    leftPadding: 6
    rightPadding: 6

    AppLabel {
        objectName: "historyWhen"
        width: entry.innerWidth
        text: entry.when + "  ·  " + entry.why
        wrapMode: Text.Wrap
        font.pixelSize: 15
        font.weight: Font.Medium
        color: Theme.colors.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: entry.summary
    }
    AppLabel {
        objectName: "historyCount"
        width: entry.innerWidth
        text: entry.countText + "  ·  " + entry.sizeText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: Theme.colors.onSurfaceVariant
        Accessible.ignored: true
    }
    Flow {
        width: entry.innerWidth
        spacing: 8
        AppButton {
            id: restoreButton
            objectName: "restoreButton"
            text: Strings.restore
            enabled: entry.readable
            Accessible.description: entry.summary
            onActiveFocusChanged: if (activeFocus) entry.revealed(this)
            onClicked: LibraryHistory.restore(entry.index)
        }
        AppButton {
            objectName: "mergeButton"
            text: Strings.mergeIntoLibrary
            enabled: entry.readable
            Accessible.description: entry.summary
            onActiveFocusChanged: if (activeFocus) entry.revealed(this)
            onClicked: LibraryHistory.merge(entry.index)
        }
        AppButton {
            objectName: "showInFolderButton"
            text: Strings.showInFolder
            Accessible.description: entry.summary
            onActiveFocusChanged: if (activeFocus) entry.revealed(this)
            onClicked: LibraryHistory.showInFolder(entry.index)
        }
    }
    Rectangle {
        width: entry.innerWidth
        height: 1
        color: Theme.colors.outlineVariant
    }
}
