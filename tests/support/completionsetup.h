#pragma once

#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "support/testmodelserver.h"

#include <coreplugin/editormanager/editormanager.h>
#include <texteditor/texteditor.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>

namespace TestSupport {

// Code completion asks the test model server through Ollama's API with a fill-in-the-middle
// template that leaves the prompt to the server, and completion is on where no project says
// otherwise.
inline void completeWith(const TestModelServer &server)
{
    auto &general = Tesselo::Settings::generalSettings();
    general.ccProvider.setValue(QStringLiteral("Ollama"));
    general.ccTemplate.setValue(QStringLiteral("Ollama Auto FIM"));
    general.ccUrl.setValue(server.baseUrl());
    general.enableTesselo.setValue(true);
}

// Completion switched off in the project's own settings and stored, as its panel does.
inline void switchCompletionOff(ProjectExplorer::Project *project)
{
    Tesselo::Settings::ProjectSettings settings(project);
    settings.setUseGlobalSettings(false);
    settings.enableTesselo.setValue(false);
    settings.save(project);
}

// Writes the file, opens it in an editor and puts the focused cursor at the zero-based line and
// column; null when the file cannot be written or opened.
inline TextEditor::TextEditorWidget *
openEditorAt(const QString &path, const QString &contents, int line, int column)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(contents.toUtf8());
    file.close();
    if (!Core::EditorManager::openEditor(Utils::FilePath::fromString(file.fileName())))
        return nullptr;
    TextEditor::TextEditorWidget *editor = TextEditor::TextEditorWidget::currentTextEditorWidget();
    QTextCursor cursor(editor->document()->findBlockByNumber(line));
    cursor.setPosition(cursor.position() + column);
    editor->setTextCursor(cursor);
    editor->setFocus();
    return editor;
}

} // namespace TestSupport
