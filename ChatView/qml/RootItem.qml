pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import ChatView

// A chat surface: token counter and history buttons on top, the conversation, the reason the
// last request failed (when it did), the input, and Send, Stop and file sharing below.
ChatRootView {
    id: root

    // Text drawn on `background` is black on light colours and white on dark ones.
    function textColorOn(background) {
        return background.hslLightness > 0.5 ? "black" : "white";
    }

    function clearChat() {
        root.chatModel.clear();
    }

    // After the layout has settled, so a message just added is measured.
    function scrollToBottom() {
        Qt.callLater(messageList.positionViewAtEnd);
    }

    function sendChatMessage() {
        root.sendMessage(messageInput.text, sharingCheck.checked);
        messageInput.text = "";
        root.scrollToBottom();
    }

    // The controls follow the chat's colours rather than the desktop's, so the buttons and the
    // check box read well on a dark chat too.
    palette.window: root.backgroundColor
    palette.windowText: root.textColorOn(root.backgroundColor)
    palette.button: root.secondaryColor
    palette.buttonText: root.textColorOn(root.secondaryColor)
    palette.base: root.primaryColor
    palette.text: root.textColorOn(root.primaryColor)
    palette.mid: root.secondaryColor
    palette.dark: root.textColorOn(root.backgroundColor)

    // A button of the chat's rows: as wide as it wants when there is room, down to its text
    // when the chat is narrow (a side bar), so the rows never push the chat wider than its view.
    component RowButton: Button {
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.minimumWidth: implicitContentWidth + leftPadding + rightPadding
    }

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    ColumnLayout {
        anchors.fill: parent

        RowLayout {
            Layout.leftMargin: 5
            Layout.rightMargin: 5
            spacing: 10

            RowButton {
                text: qsTr("Save")
                onClicked: root.showSaveDialog()
            }
            RowButton {
                text: qsTr("Load")
                onClicked: root.showLoadDialog()
            }
            RowButton {
                text: qsTr("Clear")
                onClicked: root.clearChat()
            }
            Item {
                Layout.fillWidth: true
            }
            Badge {
                objectName: "tokenBadge"
                text: qsTr("tokens:%1/%2").arg(root.chatModel.totalTokens).arg(
                          root.chatModel.tokensThreshold)
                color: root.codeColor
                fontColor: root.textColorOn(root.primaryColor)
            }
        }

        ListView {
            id: messageList

            // Whether the view follows the newest text: true while it shows the end, false once
            // the user scrolls up. Judged when the view moves, not when the content grows, so
            // a reply getting longer does not count as scrolling away. A view not laid out yet,
            // or whose messages all fit, shows the end whatever its contentY says.
            property bool followsEnd: true

            objectName: "messageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 5
            model: root.chatModel
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 2000
            // 30 pixels of room above the first bubble, scrolling with the messages. (A header
            // item would do the same, but this Qt fails to create one in a bound document.)
            topMargin: 30
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
            }

            delegate: ChatItem {
                required property var roleType
                // The message's parts model: the bubble never takes the whole text, which a
                // streamed reply would hand over again at every chunk.
                required property QtObject parts

                width: messageList.width - scrollBar.width
                msgModel: parts
                color: roleType === ChatModel.User ? root.primaryColor : root.secondaryColor
                fontColor: root.textColorOn(root.primaryColor)
                codeBgColor: root.codeColor
                selectionColor: root.primaryColor.hslLightness > 0.5
                                ? Qt.darker(root.primaryColor, 1.5)
                                : Qt.lighter(root.primaryColor, 1.5)
            }

            onContentYChanged: followsEnd = height <= 0
                               || contentHeight + topMargin + bottomMargin <= height
                               || contentY >= originY + contentHeight + bottomMargin - height - 1
            onCountChanged: root.scrollToBottom()
            onContentHeightChanged: if (followsEnd)
                                        root.scrollToBottom()
        }

        // The reason the last request failed; gone with the next send or the close button.
        Rectangle {
            id: statusStrip

            objectName: "statusStrip"
            Layout.fillWidth: true
            Layout.leftMargin: 5
            Layout.rightMargin: 5
            implicitHeight: statusRow.implicitHeight + 6
            visible: root.statusMessage !== ""
            radius: 2
            color: root.backgroundColor.hslLightness > 0.5 ? "#f8d7da" : "#5c1e24"
            border.width: 1
            border.color: root.backgroundColor.hslLightness > 0.5 ? "#e0a3a9" : "#8a3a42"

            RowLayout {
                id: statusRow

                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 2
                spacing: 5

                Text {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    text: root.statusMessage
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: root.textColorOn(statusStrip.color)
                }
                QQC.ToolButton {
                    objectName: "statusDismiss"
                    text: "\u00d7"
                    padding: 2
                    // As small as the line it closes.
                    background: Rectangle {
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 2
                        color: parent.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : "transparent"
                    }
                    onClicked: root.dismissStatus()
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Dismiss")
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.minimumHeight: 30
            Layout.maximumHeight: root.height / 2

            QQC.TextArea {
                id: messageInput

                objectName: "messageInput"
                placeholderText: qsTr("Type your message here...")
                placeholderTextColor: "#888"
                color: root.textColorOn(root.primaryColor)
                wrapMode: TextEdit.Wrap
                background: Rectangle {
                    radius: 2
                    color: root.primaryColor
                    border.width: 1
                    border.color: root.primaryColor.hslLightness > 0.5
                                  ? Qt.lighter(root.primaryColor, 1.5)
                                  : Qt.darker(root.primaryColor, 1.5)
                }

                // Return sends; Shift+Return falls through and breaks the line.
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !(event.modifiers & Qt.ShiftModifier)) {
                        root.sendChatMessage();
                        event.accepted = true;
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            RowButton {
                objectName: "sendButton"
                Layout.alignment: Qt.AlignBottom
                text: qsTr("Send")
                onClicked: root.sendChatMessage()
            }
            RowButton {
                objectName: "stopButton"
                Layout.alignment: Qt.AlignBottom
                text: qsTr("Stop")
                onClicked: root.cancelRequest()
            }
            CheckBox {
                id: sharingCheck

                objectName: "sharingCheck"
                // Takes what is left; a narrow chat cuts its text short.
                Layout.fillWidth: true
                Layout.minimumWidth: implicitIndicatorWidth + leftPadding + rightPadding
                text: qsTr("Share current file with models")
                checked: root.isSharingCurrentFile
            }
        }
    }
}
