// Not a bound document: this Qt refuses to let a Loader instantiate a bound component, and the
// parts are loaded by kind.
import QtQuick
import ChatView

// One message bubble: its prose and fenced code parts stacked in order.
Rectangle {
    id: root

    property alias msgModel: repeater.model
    property color fontColor
    property color codeBgColor
    property color selectionColor

    height: column.height
    radius: 8

    Column {
        id: column

        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 5

        Repeater {
            id: repeater

            delegate: Loader {
                id: part

                required property var modelData
                readonly property bool isCode: modelData && modelData.type === MessagePart.Code

                // Code blocks sit inset from the bubble's sides; prose pads itself.
                x: isCode ? 10 : 0
                width: column.width - (isCode ? 20 : 0)
                sourceComponent: !modelData ? null : isCode ? codeComponent : textComponent

                Component {
                    id: textComponent

                    TextBlock {
                        height: implicitHeight + 10
                        verticalAlignment: Text.AlignVCenter
                        leftPadding: 10
                        text: part.modelData.text
                        color: root.fontColor
                        selectionColor: root.selectionColor
                    }
                }

                Component {
                    id: codeComponent

                    CodeBlock {
                        code: part.modelData.text
                        language: part.modelData.language
                        color: root.codeBgColor
                        selectionColor: root.selectionColor
                    }
                }
            }
        }
    }
}
