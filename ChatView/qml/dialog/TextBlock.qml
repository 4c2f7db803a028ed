import QtQuick

// Prose of a message: read-only, selectable, wrapped. Shown as plain text, so the angle
// brackets of code quoted in prose (std::vector<int>) stay visible.
TextEdit {
    readOnly: true
    selectByMouse: true
    wrapMode: Text.WordWrap
    textFormat: TextEdit.PlainText
}
