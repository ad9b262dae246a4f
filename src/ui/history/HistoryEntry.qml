import QtQuick
import QtQuick.Controls
import Lumarquill

// One kept copy: when and why it was kept, what it holds, and its four actions. The buttons wrap below each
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
    required property int prompts
    // A copy smaller than the library offers Merge first, so that Enter on the page's first action never
    // replaces many prompts with few; Restore comes first only for a copy at least as large. While the copy is
    // counted, Merge leads.
    readonly property bool mergeFirst: prompts < 0 || prompts < PromptStore.totalCount
    readonly property Item firstAction: actions.count > 0 ? actions.itemAt(0) : null
    property string refocus: ""

    signal revealed(Item item)
    signal lookInsideRequested(Item button)

    function actionOrder(merging) {
        return merging ? ["merge", "restore", "lookInside", "showInFolder"] : ["restore", "merge", "lookInside", "showInFolder"]
    }

    function run(action, button) {
        if (action === "restore")
            LibraryHistory.restore(index)
        else if (action === "merge")
            LibraryHistory.merge(index)
        else if (action === "lookInside")
            lookInsideRequested(button)
        else
            LibraryHistory.showInFolder(index)
    }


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
        Repeater {
            id: actions
            model: entry.actionOrder(entry.mergeFirst)
            delegate: AppButton {
                required property string modelData
                readonly property string actionName: modelData
                objectName: actionName + "Button"
                text: actionName === "restore" ? Strings.restore
                    : actionName === "merge" ? Strings.mergeIntoLibrary
                    : actionName === "lookInside" ? Strings.lookInside : Strings.showInFolder
                enabled: entry.readable || actionName === "showInFolder"
                Accessible.description: entry.summary
                onActiveFocusChanged: if (activeFocus) entry.revealed(this)
                onClicked: entry.run(actionName, this)
            }
            // The buttons are made anew when the order changes: the focus stays on the same action.
            onItemRemoved: (index, item) => {
                if (item.activeFocus)
                    entry.refocus = item.actionName
            }
            onItemAdded: (index, item) => {
                if (item.actionName === entry.refocus) {
                    entry.refocus = ""
                    item.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
        }
    }
    Rectangle {
        width: entry.innerWidth
        height: 1
        color: Theme.colors.outlineVariant
    }
}
