#pragma once

// What the editor benchmarks share: a real editor on a large file, shown, and the event loop
// run as the application runs it.

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <texteditor/texteditor.h>

#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace Bench {

// Opens, in a shown editor, a file of `lineCount` lines of ordinary code written into `folder`.
// Null when it cannot.
inline TextEditor::TextEditorWidget *openCodeEditor(const QString &folder, int lineCount)
{
    QString text;
    for (int line = 0; line < lineCount; ++line)
        text += QStringLiteral("    int value%1 = compute(%1, other); // a line of ordinary code\n")
                    .arg(line);
    const QString path = folder + QStringLiteral("/big.cpp");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return nullptr;
    }
    Core::IEditor *editor = Core::EditorManager::openEditor(Utils::FilePath::fromString(path));
    auto widget = TextEditor::TextEditorWidget::fromEditor(editor);
    if (!widget)
        return nullptr;
    QTabWidget *area = Core::Host::editorArea();
    area->resize(1000, 700);
    area->show();
    return QTest::qWaitForWindowExposed(area) ? widget : nullptr;
}

// Runs the event loop for the time given, as the application's own loop does: QTest::qWait
// sleeps between its passes, which delays timers by up to 10 ms.
inline void rest(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Bench
