// The plug-in's own cost of one typed character in a 10,000-line document, against the editor's
// cost of taking that character. Characters are typed as key presses into a real editor in the
// middle of the document; the completion client's share is timed between two slots on the
// document's change signal, one connected before the client opened the document and one after,
// so it covers everything the client does for a character: its change handler, the changes
// manager and arming the delay timer. Lines are typed 40 characters long, then a new line
// starts (untimed). The event loop does not run in between, so no request is ever sent.
// Prints the median per character of several runs; with --project the file lies in an open
// project, whose own switch the client asks about for every character.

#include "completion/tesseloclient.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int lineCount = 10000;
constexpr int charactersPerRun = 2000;
constexpr int runs = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Core::Host::setSettingsPath(home.path());
    auto &general = Tesselo::Settings::generalSettings();
    general.enableTesselo.setValue(true);
    general.enableLogging.setValue(false);
    auto &settings = Tesselo::Settings::codeCompletionSettings();
    settings.ccAutoCompletion.setValue(true);
    settings.ccUseProjectChangesCache.setValue(true);

    QString text;
    for (int line = 0; line < lineCount; ++line)
        text += QStringLiteral("    int value%1 = compute(%1, other); // a line of ordinary code\n")
                    .arg(line);
    const bool inProject = app.arguments().contains(QStringLiteral("--project"));
    if (inProject
        && !ProjectExplorer::Host::openProject(Utils::FilePath::fromString(home.path()))) {
        return 1;
    }
    const QString path = home.filePath("big.cpp");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return 1;
    }

    Core::IEditor *editor = Core::EditorManager::openEditor(Utils::FilePath::fromString(path));
    auto widget = TextEditor::TextEditorWidget::fromEditor(editor);
    if (!widget)
        return 1;
    QTabWidget *area = Core::Host::editorArea();
    area->resize(1000, 700);
    area->show();
    if (!QTest::qWaitForWindowExposed(area))
        return 1;

    QElapsedTimer clock;
    clock.start();
    qint64 changeStart = 0;
    qint64 clientTime = 0;
    TextEditor::TextDocument *document = widget->textDocument();
    QObject::connect(document, &TextEditor::TextDocument::contentsChangedWithPosition, [&] {
        changeStart = clock.nsecsElapsed();
    });
    Tesselo::TesseloClient client;
    QObject::connect(document, &TextEditor::TextDocument::contentsChangedWithPosition, [&] {
        clientTime += clock.nsecsElapsed() - changeStart;
    });
    // The client's server answers "initialize" from the client's interface thread.
    if (!QTest::qWaitFor([&client] { return client.reachable(); }, 10000)
        || !client.documentOpen(document))
        return 1;

    QTextCursor cursor(widget->document()->findBlockByNumber(lineCount / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    widget->setTextCursor(cursor);

    std::printf("%d lines%s; %d characters per run; per character, in microseconds:\n",
                lineCount,
                inProject ? ", in a project" : "",
                charactersPerRun);
    std::printf("%-5s %12s %12s %8s\n", "run", "plug-in", "editor", "ratio");
    std::vector<double> pluginCosts;
    std::vector<double> editorCosts;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> plugin;
        std::vector<double> editorOnly;
        for (int i = 0; i < charactersPerRun; ++i) {
            if (i % 40 == 0)
                QTest::keyClick(widget, Qt::Key_Return);
            clientTime = 0;
            const qint64 start = clock.nsecsElapsed();
            QTest::keyClick(widget, Qt::Key(Qt::Key_A + i % 26));
            const qint64 total = clock.nsecsElapsed() - start;
            plugin.push_back(clientTime / 1000.0);
            editorOnly.push_back((total - clientTime) / 1000.0);
        }
        QCoreApplication::processEvents();
        pluginCosts.push_back(median(plugin));
        editorCosts.push_back(median(editorOnly));
        std::printf("%-5d %12.2f %12.2f %8.3f\n",
                    run + 1,
                    pluginCosts.back(),
                    editorCosts.back(),
                    pluginCosts.back() / editorCosts.back());
    }
    std::printf("%-5s %12.2f %12.2f %8.3f\n",
                "median",
                median(pluginCosts),
                median(editorCosts),
                median(pluginCosts) / median(editorCosts));
    Core::EditorManager::closeAllDocuments(false);
    return 0;
}
