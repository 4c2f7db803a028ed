// Not a bound document: this Qt refuses to let a Loader instantiate a bound component, and the
// parts are loaded by kind.
import QtQuick
import ChatView

// One message bubble: its prose and fenced code parts stacked in order.
Rectangle {
    id: root

    // The message's parts model, kept by the chat model: it reports only the parts that
    // changed, so while a reply streams in, the parts already closed keep their delegates and
    // only the last one takes the new text.
    property alias msgModel: partsRepeater.model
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
            id: partsRepeater

            delegate: Loader {
                id: part

                required property int type
                required property string text
                required property string language
                readonly property bool isCode: type === MessagePart.Code

                // Code blocks sit inset from the bubble's sides; prose pads itself.
                x: isCode ? 10 : 0
                width: column.width - (isCode ? 20 : 0)
                sourceComponent: isCode ? codeComponent : textComponent

                Component {
                    id: textComponent

                    TextBlock {
                        height: implicitHeight + 10
                        verticalAlignment: Text.AlignVCenter
                        leftPadding: 10
                        text: part.text
                        color: root.fontColor
                        selectionColor: root.selectionColor
                    }
                }

                Component {
                    id: codeComponent

                    CodeBlock {
                        code: part.text
                        language: part.language
                        color: root.codeBgColor
                        selectionColor: root.selectionColor
                    }
                }
            }
        }
    }
}
