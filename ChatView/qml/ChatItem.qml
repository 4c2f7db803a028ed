// Not a bound document: this Qt refuses to let a Loader instantiate a bound component, and the
// parts are loaded by kind.
import QtQuick
import ChatView

// One message bubble: who speaks, then its prose and fenced code parts stacked in order; the
// newest question can be edited and the newest reply generated again.
Rectangle {
    id: root

    // The message's parts model, kept by the chat model: it reports only the parts that
    // changed, so while a reply streams in, the parts already closed keep their delegates and
    // only the last one takes the new text.
    property alias msgModel: partsRepeater.model
    property color fontColor
    property color codeBgColor
    property color selectionColor
    // "You", or the model's name.
    property string speaker
    // A reply cut short by Stop: the message's "stopped" role.
    required property bool stopped
    property bool canEdit: false
    property bool canRegenerate: false

    signal editRequested()
    signal regenerateRequested()

    height: column.height + 8
    radius: 8

    // A small text button of the bubble's header, drawn in the bubble's colours.
    component BubbleButton: Rectangle {
        id: bubbleButton

        property string text
        signal clicked()

        implicitWidth: buttonLabel.implicitWidth + 12
        implicitHeight: buttonLabel.implicitHeight + 4
        radius: 3
        color: buttonArea.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.25) : "transparent"

        Text {
            id: buttonLabel

            anchors.centerIn: parent
            text: bubbleButton.text
            font.pointSize: 8
            color: root.fontColor
            opacity: buttonArea.containsMouse ? 1 : 0.75
        }
        MouseArea {
            id: buttonArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: bubbleButton.clicked()
        }
    }

    Column {
        id: column

        y: 4
        width: parent.width
        spacing: 5

        Item {
            width: column.width
            height: Math.max(speakerLabel.implicitHeight, editButton.implicitHeight)

            // A long model name gives way; "(stopped)" always shows.
            TextMetrics {
                id: speakerWidth

                font: speakerLabel.font
                text: root.speaker
            }
            Text {
                id: speakerLabel

                objectName: "speakerLabel"
                x: 10
                width: Math.min(speakerWidth.advanceWidth + 1, buttons.x - x - 10
                                - (root.stopped ? stoppedLabel.implicitWidth + 6 : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: root.speaker
                elide: Text.ElideRight
                font.bold: true
                font.pointSize: 9
                color: root.fontColor
            }
            Text {
                id: stoppedLabel

                objectName: "stoppedLabel"
                anchors.left: speakerLabel.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: root.stopped
                text: qsTr("(stopped)")
                font.italic: true
                font.pointSize: 9
                color: root.fontColor
                opacity: 0.75
            }

            Row {
                id: buttons

                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                BubbleButton {
                    id: editButton

                    objectName: "editButton"
                    visible: root.canEdit
                    text: qsTr("Edit")
                    onClicked: root.editRequested()
                }
                BubbleButton {
                    objectName: "regenerateButton"
                    visible: root.canRegenerate
                    text: qsTr("Regenerate")
                    onClicked: root.regenerateRequested()
                }
            }
        }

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
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 2
                        bottomPadding: 2
                        markdown: part.text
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
