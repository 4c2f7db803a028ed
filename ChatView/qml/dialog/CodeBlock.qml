import QtQuick
import QtQuick.Controls.Basic
import ChatView

// A fenced code block of a message, in a monospace font, with its language and a Copy button.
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

    border.width: 2
    border.color: color.hslLightness > 0.5 ? Qt.darker(color, 1.3) : Qt.lighter(color, 1.3)
    radius: 4
    implicitWidth: parent ? parent.width : 0
    implicitHeight: codeText.implicitHeight + 20

    ChatUtils {
        id: utils
    }

    TextEdit {
        id: codeText

        objectName: "codeText"
        anchors.fill: parent
        anchors.margins: 10
        text: root.code
        readOnly: true
        selectByMouse: true
        font.family: root.monospaceFont
        font.pointSize: 12
        color: root.color.hslLightness > 0.5 ? "black" : "white"
        // A narrow chat breaks a long identifier too rather than letting it run out of the block.
        wrapMode: Text.Wrap
        selectionColor: root.selectionColor
    }

    // Beside the Copy button, not under it.
    TextEdit {
        objectName: "languageLabel"
        anchors.top: parent.top
        anchors.right: copyButton.left
        anchors.margins: 5
        text: root.language
        readOnly: true
        selectByMouse: true
        font.pointSize: 8
        color: root.color.hslLightness > 0.5 ? Qt.darker(root.color, 1.1) : Qt.lighter(root.color, 1.1)
    }

    Button {
        id: copyButton

        objectName: "copyButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 5
        text: qsTr("Copy")
        onClicked: {
            utils.copyToClipboard(root.code);
            text = qsTr("Copied");
            resetTimer.start();
        }
    }

    Timer {
        id: resetTimer

        interval: 2000
        repeat: false
        onTriggered: copyButton.text = qsTr("Copy")
    }
}
