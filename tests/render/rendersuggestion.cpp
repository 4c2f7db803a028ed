// Renders the host window with an editor showing a multi-line suggestion to PNG files:
// tesselo-render-suggestion <output folder>. The suggestion takes the real road: the plug-in's
// client asks its in-process server, which asks a local test model server standing in for
// Ollama; the window's General Messages show what the plug-in logged on the way.

#include "plugin/tesseloplugin.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "support/completionsetup.h"
#include "support/testmodelserver.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/host/mainwindow.h>
#include <coreplugin/icore.h>
#include <texteditor/texteditor.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cstdio>

namespace {

const char source[] = R"(#include <vector>

// The sum of the values that are above the limit.
int sumAbove(const std::vector<int> &values, int limit)
{
    int sum = 0;
    
    return sum;
}
)";

// What the model answers: the loop the function still lacks.
const char proposal[] = "for (int value : values) {\n"
                        "        if (value > limit)\n"
                        "            sum += value;\n"
                        "    }";

bool grabTo(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: tesselo-render-suggestion <output folder>\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    if (!QDir().mkpath(out.path()))
        return 1;
    QTemporaryDir home;
    Core::Host::setSettingsPath(home.path());

    TestSupport::TestModelServer server;
    const QJsonObject reply{{"response", QString::fromUtf8(proposal)}, {"done", true}};
    server.setRoute("/api/generate",
                    TestSupport::ScriptedReply::stream(
                        {QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n'}));
    TestSupport::completeWith(server);
    auto &general = Tesselo::Settings::generalSettings();
    general.ccModel.setValue("qwen2.5-coder:7b-base");
    general.enableLogging.setValue(true);

    Core::Internal::MainWindow window;
    window.resize(1000, 640);
    Tesselo::Internal::TesseloPlugin plugin;
    plugin.initialize({}, nullptr);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    const QString path = home.filePath("sum.cpp");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) < 0)
        return 1;
    file.close();
    Core::EditorManager::openEditor(Utils::FilePath::fromString(path));
    plugin.delayedInitialize();
    TextEditor::TextEditorWidget *editor = TextEditor::TextEditorWidget::currentTextEditorWidget();
    if (!editor)
        return 1;
    QTextCursor cursor(editor->document()->findBlockByNumber(6));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(cursor);
    editor->setFocus();

    // As a user asks: Ctrl+Alt+Q in the editor. The completion client comes up on a thread of
    // its own; until it has, a request is answered with "not ready", so ask again each second.
    const QDeadlineTimer deadline(10000);
    while (!editor->suggestionVisible() && !deadline.hasExpired()) {
        QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
        const QDeadlineTimer again(1000);
        while (!editor->suggestionVisible() && !again.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!editor->suggestionVisible()) {
        std::fprintf(stderr, "no suggestion was shown\n");
        return 1;
    }
    QTest::qWait(200);
    const bool ok = grabTo(&window, out.filePath("editor-suggestion-window.png"))
                    && grabTo(editor, out.filePath("editor-suggestion.png"));
    Core::EditorManager::closeAllDocuments(false);
    return ok ? 0 : 1;
}
