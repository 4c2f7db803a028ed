import QtQuick

// A small rounded label, as the token counter in the top bar.
Rectangle {
    id: badge

    property alias text: label.text
    property alias fontColor: label.color

    implicitWidth: label.implicitWidth + radius
    implicitHeight: label.implicitHeight + 6
    color: "lightgreen"
    radius: height / 2
    border.width: 1
    border.color: "gray"

    Text {
        id: label
        anchors.centerIn: parent
    }
}
