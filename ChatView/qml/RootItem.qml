pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import ChatView

// A chat surface: history buttons and the token counter on top, the conversation (with a
// thinking row while the reply has not begun, and the reason a request failed under its
// question), the reason a file could not be saved or read, the attached items, the input, and
// Send, Stop, Attach and file sharing below.
ChatRootView {
    id: root

    // The newest question is being edited in the input: sending replaces it and its reply.
    property bool editing: false
    // A request runs and its reply has not begun.
    readonly property bool thinking: root.isRequestRunning && root.messageCount > 0
                                     && root.lastQuestionRow === root.messageCount - 1

    // Text drawn on `background` is black on light colours and white on dark ones.
    function textColorOn(background) {
        return background.hslLightness > 0.5 ? "black" : "white";
    }

    // Clear, as the button and the output pane's own clear do: asks first only when the
    // conversation would be lost (never saved, or changed since).
    function requestClear() {
        if (root.unsaved && root.messageCount > 0)
            clearDialog.open();
        else
            root.clearChat();
    }

    function focusInput() {
        messageInput.forceActiveFocus();
    }

    function editLastQuestion() {
        root.editing = true;
        messageInput.text = root.lastQuestion();
        messageInput.cursorPosition = messageInput.length;
        root.focusInput();
    }

    // After the layout has settled, so a message just added is measured.
    function scrollToBottom() {
        Qt.callLater(root.showEnd);
    }

    // The last message at the end of the view, and below it what stands in the list's bottom
    // margin (the thinking row, a failure), which positionViewAtEnd leaves out.
    function showEnd() {
        messageList.positionViewAtEnd();
        const end = messageList.originY + messageList.contentHeight + messageList.bottomMargin
                  - messageList.height;
        if (end > messageList.contentY)
            messageList.contentY = end;
    }

    // An empty or blank input sends nothing; while a reply runs, Stop is the action.
    function sendChatMessage() {
        if (root.isRequestRunning || messageInput.text.trim() === "")
            return;
        if (root.editing)
            root.sendEditedQuestion(messageInput.text);
        else
            root.sendMessage(messageInput.text, root.sharing);
        root.editing = false;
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
        // The chat's palette draws a disabled button as an enabled one: faded, it reads as off.
        opacity: enabled ? 1 : 0.45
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
            spacing: 4

            RowButton {
                objectName: "saveButton"
                text: qsTr("Save")
                onClicked: root.saveChat()
                ToolTip.visible: hovered && root.conversationFile !== ""
                ToolTip.text: root.conversationFile
            }
            // Save As, from the arrow beside Save: a narrow chat keeps its row.
            RowButton {
                id: saveMore

                objectName: "saveMoreButton"
                text: "\u25be"
                leftPadding: 6
                rightPadding: 6
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                onClicked: saveMenu.open()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Save As...")

                Menu {
                    id: saveMenu

                    y: saveMore.height

                    MenuItem {
                        objectName: "saveAsButton"
                        text: qsTr("Save As...")
                        onTriggered: root.showSaveDialog()
                    }
                }
            }
            RowButton {
                objectName: "loadButton"
                text: qsTr("Load")
                onClicked: root.showLoadDialog()
            }
            RowButton {
                objectName: "clearButton"
                text: qsTr("Clear")
                onClicked: root.requestClear()
            }
            Item {
                Layout.fillWidth: true
            }
            Badge {
                objectName: "tokenBadge"
                text: qsTr("tokens:%1/%2").arg(root.tokensSent).arg(root.chatModel.tokensThreshold)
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
            bottomMargin: listFooter.visible ? listFooter.height + 10 : 0
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
            }

            delegate: ChatItem {
                id: bubble

                required property var roleType
                required property int index
                // The message's parts model: the bubble never takes the whole text, which a
                // streamed reply would hand over again at every chunk.
                required property QtObject parts
                readonly property bool isUser: roleType === ChatModel.User

                width: messageList.width - scrollBar.width
                msgModel: parts
                speaker: isUser ? qsTr("You")
                                : (root.modelName !== "" ? root.modelName : qsTr("Assistant"))
                color: isUser ? root.userBubbleColor : root.replyBubbleColor
                fontColor: root.textColorOn(bubble.color)
                codeBgColor: root.codeColor
                selectionColor: root.primaryColor.hslLightness > 0.5
                                ? Qt.darker(root.primaryColor, 1.5)
                                : Qt.lighter(root.primaryColor, 1.5)
                canEdit: index === root.lastQuestionRow && !root.isRequestRunning
                canRegenerate: !isUser && index === root.messageCount - 1
                               && index > root.lastQuestionRow && !root.isRequestRunning
                onEditRequested: root.editLastQuestion()
                onRegenerateRequested: root.regenerate()
            }

            onContentYChanged: followsEnd = height <= 0
                               || contentHeight + topMargin + bottomMargin <= height
                               || contentY >= originY + contentHeight + bottomMargin - height - 1
            onCountChanged: root.scrollToBottom()
            onContentHeightChanged: if (followsEnd)
                                        root.scrollToBottom()
            // The thinking row or a failure appearing under the last message is new text too.
            onBottomMarginChanged: if (followsEnd)
                                       root.scrollToBottom()
        }

        // Why a save, a load or an autosave failed, or an insert found no editor; gone with the
        // next success or the close button.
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
                    wrapMode: Text.Wrap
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

        // The items attached to the next question, each removable.
        Flow {
            objectName: "attachmentChips"
            Layout.fillWidth: true
            Layout.leftMargin: 5
            Layout.rightMargin: 5
            visible: root.attachments.length > 0 || root.editing
            spacing: 5

            Rectangle {
                visible: root.editing
                height: editingLabel.implicitHeight + 6
                width: editingLabel.implicitWidth + 16
                radius: height / 2
                color: root.secondaryColor

                Text {
                    id: editingLabel

                    anchors.centerIn: parent
                    text: qsTr("Editing your last question (Esc to cancel)")
                    font.pointSize: 8
                    color: root.textColorOn(root.secondaryColor)
                }
            }

            Repeater {
                model: root.attachments

                delegate: Rectangle {
                    id: chip

                    required property var modelData
                    required property int index

                    objectName: "attachmentChip"
                    height: chipRow.implicitHeight + 4
                    width: chipRow.implicitWidth + 12
                    radius: height / 2
                    color: root.secondaryColor
                    border.width: 1
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.6)

                    Row {
                        id: chipRow

                        anchors.centerIn: parent
                        spacing: 4

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            font.pointSize: 8
                            color: root.textColorOn(root.secondaryColor)
                        }
                        QQC.ToolButton {
                            objectName: "removeAttachment"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u00d7"
                            padding: 0
                            background: Rectangle {
                                implicitWidth: 16
                                implicitHeight: 16
                                radius: 8
                                color: parent.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : "transparent"
                            }
                            onClicked: root.removeAttachment(chip.index)
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Remove")
                        }
                    }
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
                focus: true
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

                // Return sends; Shift+Return falls through and breaks the line. Escape leaves the
                // editing of the last question.
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !(event.modifiers & Qt.ShiftModifier)) {
                        root.sendChatMessage();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Escape && root.editing) {
                        root.editing = false;
                        messageInput.text = "";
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
                text: root.editing ? qsTr("Send Edit") : qsTr("Send")
                enabled: !root.isRequestRunning
                onClicked: root.sendChatMessage()
            }
            RowButton {
                objectName: "stopButton"
                Layout.alignment: Qt.AlignBottom
                text: qsTr("Stop")
                enabled: root.isRequestRunning
                onClicked: root.cancelRequest()
            }
            RowButton {
                id: attachButton

                objectName: "attachButton"
                Layout.alignment: Qt.AlignBottom
                text: qsTr("Attach")
                onClicked: {
                    attachPopup.documents = root.attachableDocuments();
                    attachPopup.selection = root.canAttachSelection();
                    attachPopup.open();
                }

                Popup {
                    id: attachPopup

                    property var documents: []
                    property bool selection: false

                    objectName: "attachPopup"
                    y: -height
                    padding: 4
                    background: Rectangle {
                        color: root.secondaryColor
                        border.width: 1
                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.7)
                        radius: 3
                    }

                    Column {
                        spacing: 2

                        component AttachChoice: QQC.ItemDelegate {
                            id: choice

                            width: Math.max(200, implicitWidth)
                            padding: 4
                            contentItem: Text {
                                text: choice.text
                                color: root.textColorOn(root.secondaryColor)
                                opacity: choice.enabled ? 1 : 0.5
                            }
                            background: Rectangle {
                                color: choice.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : "transparent"
                            }
                        }

                        AttachChoice {
                            objectName: "attachSelection"
                            text: qsTr("Current Selection")
                            enabled: attachPopup.selection
                            onClicked: {
                                root.attachSelection();
                                attachPopup.close();
                            }
                        }
                        Repeater {
                            model: attachPopup.documents

                            delegate: AttachChoice {
                                required property var modelData

                                objectName: "attachDocument"
                                text: modelData.label
                                onClicked: {
                                    root.attachDocument(modelData.path);
                                    attachPopup.close();
                                }
                            }
                        }
                        Text {
                            visible: attachPopup.documents.length === 0
                            padding: 4
                            text: qsTr("No other open documents")
                            font.italic: true
                            color: root.textColorOn(root.secondaryColor)
                        }
                    }
                }
            }
            CheckBox {
                id: sharingCheck

                objectName: "sharingCheck"
                // Takes what is left; a narrow chat cuts its text short.
                Layout.fillWidth: true
                Layout.minimumWidth: implicitIndicatorWidth + leftPadding + rightPadding
                text: qsTr("Share current file with models")
                checked: root.sharing
                onToggled: root.sharing = checked
            }
        }
    }

    // Under the newest message: the thinking row until the reply's first text, and the
    // reason a request failed, with what to do about it.
    // Not the list's footer, which this Qt fails to create in a bound document: an item put
    // into the list's content right after the last message, scrolling with it, with room made
    // for it below the messages. (Declared inside the list it would stay outside its content.)
    Column {
        id: listFooter

        objectName: "listFooter"
        parent: messageList.contentItem
        y: messageList.originY + messageList.contentHeight + 10
        width: messageList.width - scrollBar.width
        visible: root.thinking || root.requestError !== ""
        spacing: 6

        Text {
            id: thinkingRow

            objectName: "thinkingRow"
            visible: root.thinking
            leftPadding: 10
            text: "\u2026"
            font.pointSize: 16
            font.bold: true
            color: root.textColorOn(root.backgroundColor)
            opacity: 0.7
            ToolTip.visible: thinkingHover.hovered
            ToolTip.text: qsTr("Waiting for the model's reply")

            HoverHandler {
                id: thinkingHover
            }
        }

        Rectangle {
            id: errorBox

            objectName: "requestErrorBox"
            visible: root.requestError !== ""
            width: listFooter.width
            height: errorColumn.implicitHeight + 12
            radius: 6
            color: root.backgroundColor.hslLightness > 0.5 ? "#f8d7da" : "#5c1e24"
            border.width: 1
            border.color: root.backgroundColor.hslLightness > 0.5 ? "#e0a3a9" : "#8a3a42"

            Column {
                id: errorColumn

                x: 10
                y: 6
                width: parent.width - 20
                spacing: 4

                Text {
                    objectName: "requestErrorText"
                    width: parent.width
                    text: root.requestError
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: root.textColorOn(errorBox.color)
                }
                Text {
                    objectName: "requestErrorUrl"
                    visible: root.requestErrorUrl !== ""
                    width: parent.width
                    text: qsTr("Tried: %1").arg(root.requestErrorUrl)
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                    font.pointSize: 8
                    color: root.textColorOn(errorBox.color)
                }
                Row {
                    spacing: 12

                    Text {
                        objectName: "checkSetupLink"
                        text: "<a href=\"check\">" + qsTr("Check Setup") + "</a>"
                        textFormat: Text.StyledText
                        linkColor: root.textColorOn(errorBox.color)
                        color: root.textColorOn(errorBox.color)
                        onLinkActivated: root.checkSetup()

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                    Text {
                        objectName: "retryLink"
                        visible: root.lastQuestionRow === root.messageCount - 1
                        text: "<a href=\"retry\">" + qsTr("Retry") + "</a>"
                        textFormat: Text.StyledText
                        linkColor: root.textColorOn(errorBox.color)
                        color: root.textColorOn(errorBox.color)
                        onLinkActivated: root.retry()

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: clearDialog

        objectName: "clearDialog"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Clear Chat")
        standardButtons: Dialog.Yes | Dialog.Cancel
        onAccepted: root.clearChat()

        Label {
            width: Math.min(implicitWidth, root.width * 0.8)
            wrapMode: Text.Wrap
            text: qsTr("This conversation has not been saved. Start a new one anyway?")
        }
    }
}
