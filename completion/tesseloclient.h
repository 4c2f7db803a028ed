#pragma once

#include "completion/getcompletionrequest.h"

#include <languageclient/client.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <unordered_map>

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

namespace TextEditor {
class TextEditorWidget;
}

namespace Tesselo::Settings {
class ProjectSettings;
}

namespace Tesselo {

class CompletionServer;

// The editor's side of code completion. It opens the user's text documents with the in-process
// completion server, watches what is typed in the current editor and, once enough plain
// characters came quickly enough, asks for a completion when the cursor has rested for the
// delay set. A cursor move, a newer request or the editor's end cancels the request running
// for that editor; an answer for a cursor that has moved on is dropped, and an answer that fits
// is shown as an inline suggestion.
class TesseloClient : public LanguageClient::Client
{
    Q_OBJECT

public:
    TesseloClient();
    ~TesseloClient() override;

    void openDocument(TextEditor::TextDocument *document) override;
    bool canOpenProject(ProjectExplorer::Project *project) override;

    // Asks at once for a completion at the editor's cursor, whatever was typed.
    void requestCompletions(TextEditor::TextEditorWidget *editor);

    // Whether completion is on for files of the project (no project: the general switch).
    bool isEnabledForProject(ProjectExplorer::Project *project) const;

    // Completion is all this client offers: no document symbols, no diagnostics.
    bool supportsDocumentSymbols(const TextEditor::TextDocument *document) const override;

protected:
    void handleDiagnostics(const LanguageServerProtocol::PublishDiagnosticsParams &params) override;

private:
    // The server is this client's child: it goes after the base class has ended the interface
    // and its thread, so nothing that thread still hands over finds it gone.
    explicit TesseloClient(CompletionServer *server);

    void onContentsChanged(TextEditor::TextDocument *document,
                           int position,
                           int charsRemoved,
                           int charsAdded);
    void scheduleRequest(TextEditor::TextEditorWidget *editor);
    void onScheduledRequestTimeout(TextEditor::TextEditorWidget *editor);
    void cancelRunningRequest(TextEditor::TextEditorWidget *editor);
    void showCompletions(const GetCompletionRequest::Response &response,
                         TextEditor::TextEditorWidget *editor);
    void resetTypingWindow();
    void openEveryTextDocument();
    // The project of an open document, looked up once: it is asked for every character typed.
    ProjectExplorer::Project *projectOfDocument(TextEditor::TextDocument *document);

    // Keyed by widgets that are compared, never followed: a widget's end removes its entries.
    QHash<TextEditor::TextEditorWidget *, GetCompletionRequest> runningRequests;
    QHash<TextEditor::TextEditorWidget *, QTimer *> scheduledRequests;
    QMetaObject::Connection documentOpenedConnection;
    QMetaObject::Connection documentClosedConnection;
    QElapsedTimer typingTimer;
    int recentCharCount = 0;
    // Each project's settings as last stored, read once rather than for every character typed;
    // dropped when the project stores new ones or goes.
    QHash<TextEditor::TextDocument *, QPointer<ProjectExplorer::Project>> documentProjects;
    mutable std::unordered_map<ProjectExplorer::Project *,
                               std::unique_ptr<Settings::ProjectSettings>>
        projectSettings;
};

} // namespace Tesselo
