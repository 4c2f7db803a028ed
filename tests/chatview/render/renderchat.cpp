// Renders the Tesselo Chat output pane, inside the host window, with a question and a Markdown
// reply streamed into it piece by piece (a heading, emphasis, inline code, a code block, a table,
// a list, a link), then a question whose request failed, once in the light and once in the dark
// theme: tesselo-render-chat <output folder> writes chat-light.png and chat-dark.png.

#include "ChatView/chatmodel.h"
#include "ChatView/chatoutputpane.h"
#include "ChatView/chatrootview.h"
#include "ChatView/chatwidget.h"
#include "ChatView/clientinterface.h"
#include "settings/chatassistantsettings.h"

#include <coreplugin/host/mainwindow.h>
#include <coreplugin/host/outputpanearea.h>
#include <utils/theme/theme.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSplitter>
#include <QTimer>

#include <cstdio>

using namespace Tesselo;

namespace {

const char reply[] = R"(## Looping over a `std::vector<int>`

Use a **range-based for loop**; it reads the container's `begin()` and `end()` once:

```cpp
std::vector<int> values{1, 2, 3};
for (int value : values)
    qDebug() << value;
```

| Form | Gives you |
|---|---|
| `for (int v : values)` | each value, copied |
| `for (auto &v : values)` | each element, to change |

- Need the position too? Keep an index.
- Text like <b> stays as typed, see the [docs](https://en.cppreference.com/w/cpp/language/range-for).)";

bool render(const QString &theme, const QDir &out)
{
    Utils::setCreatorTheme(theme);
    Core::Internal::MainWindow window;
    window.resize(1000, 760);
    Chat::ChatOutputPane pane;
    window.show();
    window.outputPaneArea()->showPane("TesseloChat");
    // Give the bottom area most of the window: the chat is the subject.
    if (auto splitter = qobject_cast<QSplitter *>(window.outputPaneArea()->parentWidget()))
        splitter->setSizes({120, 640});

    Chat::ChatModel *model
        = qobject_cast<Chat::ChatWidget *>(pane.chatWidget())->rootView()->chatModel();
    model->addMessage("How do I loop over a std::vector?", Chat::ChatModel::User, {});
    // Streamed as the client does: each piece replaces the reply's text so far.
    const QString text = QString::fromUtf8(reply);
    for (qsizetype end = 0; end < text.size(); end += 7) {
        model->addMessage(text.left(end).trimmed(), Chat::ChatModel::Assistant, "{reply}");
        QApplication::processEvents();
    }
    model->addMessage(text, Chat::ChatModel::Assistant, "{reply}");
    // A later question that failed: the reason under it, with Check Setup and Retry.
    model->addMessage("And with an index?", Chat::ChatModel::User, {});
    emit qobject_cast<Chat::ChatWidget *>(pane.chatWidget())
        ->rootView()
        ->clientInterface()
        ->errorOccurred(
            "Error transferring http://localhost:11434/api/chat - server replied: Not Found: model "
            "'qwen2.5-coder:7b' not found, try pulling it first");
    // The scene renders on its own schedule; let it catch up with the last piece.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    const QString path = out.filePath(QStringLiteral("chat-%1.png").arg(theme));
    const bool ok = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The offscreen platform has no OpenGL; there the scene renders in software.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    Settings::chatAssistantSettings().caAutosave.setValue(false);
    bool ok = true;
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")})
        ok = render(theme, out) && ok;
    return ok ? 0 : 1;
}
