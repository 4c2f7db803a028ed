import QtQuick
import ChatView

// Prose of a message, rendered as Markdown (GitHub's dialect) by Qt's own reader: headings,
// emphasis, lists, tables, links and inline code. Raw HTML is left as typed, so the angle
// brackets of code quoted in prose (std::vector<int>, <b>) stay visible. Read-only, selectable,
// wrapped.
TextEdit {
    id: block

    // The part's Markdown text; what `text` holds is the rendered document.
    property string markdown: ""

    readOnly: true
    selectByMouse: true
    wrapMode: Text.Wrap
    textFormat: TextEdit.RichText
    onMarkdownChanged: utils.renderMarkdown(block.textDocument, block.markdown)
    Component.onCompleted: utils.renderMarkdown(block.textDocument, block.markdown)
    // Web links only: a reply's link to a local file or another scheme opens nothing.
    onLinkActivated: link => {
        if (/^https?:\/\//i.test(link))
            Qt.openUrlExternally(link);
    }

    ChatUtils {
        id: utils
    }

    HoverHandler {
        cursorShape: block.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
