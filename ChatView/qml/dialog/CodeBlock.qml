import QtQuick
import QtQuick.Controls.Basic
import ChatView

// A fenced code block of a message: a header row with its language, "Insert at Cursor" and
// "Copy", and below it the code in a monospace font, never wrapped (a long line scrolls
// sideways), so what is copied or inserted is what is shown.
Rectangle {
    id: root

    property string code: ""
    property string language: ""
    property color selectionColor
    readonly property string monospaceFont: {
        switch (Qt.platform.os) {
        case "windows":
            return "Consolas";
        case "osx":
            return "Menlo";
        case "linux":
            return "DejaVu Sans Mono";
        default:
            return "monospace";
        }
    }
    readonly property color textColor: color.hslLightness > 0.5 ? "black" : "white"
    readonly property color headerColor: color.hslLightness > 0.5 ? Qt.darker(color, 1.08)
                                                                  : Qt.lighter(color, 1.25)

    border.width: 2
    border.color: color.hslLightness > 0.5 ? Qt.darker(color, 1.3) : Qt.lighter(color, 1.3)
    radius: 4
    implicitWidth: parent ? parent.width : 0
    implicitHeight: header.height + codeView.height + 12

    ChatUtils {
        id: utils
    }

    // A small button of the header row, drawn in the header's colours whatever the style.
    component HeaderButton: Rectangle {
        id: headerButton

        property string text
        signal clicked()

        implicitWidth: buttonLabel.implicitWidth + 14
        implicitHeight: buttonLabel.implicitHeight + 6
        radius: 3
        color: buttonArea.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.45)
                                  : buttonArea.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.25)
                                                             : "transparent"
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.6)

        Text {
            id: buttonLabel

            anchors.centerIn: parent
            text: headerButton.text
            font.pointSize: 8
            color: root.textColor
        }
        MouseArea {
            id: buttonArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: headerButton.clicked()
        }
    }

    Rectangle {
        id: header

        objectName: "codeHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        height: Math.max(languageLabel.implicitHeight, copyButton.implicitHeight) + 8
        color: root.headerColor
        radius: 3

        Text {
            id: languageLabel

            objectName: "languageLabel"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: insertButton.left
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            text: root.language !== "" ? root.language : qsTr("code")
            elide: Text.ElideRight
            font.pointSize: 8
            font.family: root.monospaceFont
            color: root.textColor
            opacity: 0.75
        }

        HeaderButton {
            id: insertButton

            objectName: "insertButton"
            anchors.right: copyButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Insert at Cursor")
            onClicked: {
                if (!utils.insertAtCursor(root.code)) {
                    text = qsTr("No editor open");
                    insertReset.start();
                }
            }
        }

        HeaderButton {
            id: copyButton

            objectName: "copyButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Copy")
            onClicked: {
                utils.copyToClipboard(root.code);
                text = qsTr("Copied");
                resetTimer.start();
            }
        }
    }

    Flickable {
        id: codeView

        objectName: "codeView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: 8
        height: codeText.implicitHeight + (sideBar.visible ? sideBar.height : 0)
        contentWidth: codeText.implicitWidth
        contentHeight: codeText.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {
            id: sideBar

            policy: codeView.contentWidth > codeView.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            visible: codeView.contentWidth > codeView.width
        }

        TextEdit {
            id: codeText

            objectName: "codeText"
            text: root.code
            readOnly: true
            selectByMouse: true
            font.family: root.monospaceFont
            font.pointSize: 12
            color: root.textColor
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            selectionColor: root.selectionColor
        }
    }

    Timer {
        id: resetTimer

        interval: 2000
        repeat: false
        onTriggered: copyButton.text = qsTr("Copy")
    }

    Timer {
        id: insertReset

        interval: 2000
        repeat: false
        onTriggered: insertButton.text = qsTr("Insert at Cursor")
    }
}
