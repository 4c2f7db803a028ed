#include "tesseloclient.h"

#include "completion/changesmanager.h"
#include "completion/disabledfiles.h"
#include "completion/documentcontextreader.h"
#include "completion/llmclientinterface.h"
#include "completion/llmsuggestion.h"
#include "llmcore/logger.h"
#include "settings/codecompletionsettings.h"
#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "settings/requestsettings.h"

#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>
#include <utils/qtcassert.h>

#include <QPointer>
#include <QTextBlock>
#include <QTimer>

namespace Tesselo {

using namespace LanguageServerProtocol;
using TextEditor::TextDocument;
using TextEditor::TextEditorWidget;

static const char cursorPositionProperty[] = "cursorPosition";
// False while the timer only looks in the cache: the cursor came to rest without typing.
static const char requestAllowedProperty[] = "requestAllowed";

// Null stands for both no open projects and a file outside them. isEnabledForProject answers null
// with the general switch.
static ProjectExplorer::Project *projectOf(const Utils::FilePath &filePath)
{
    if (!ProjectExplorer::ProjectManager::hasProjects())
        return nullptr;
    return ProjectExplorer::ProjectManager::projectForFile(filePath);
}

TesseloClient::TesseloClient()
    : TesseloClient(new CompletionServer)
{}

TesseloClient::TesseloClient(CompletionServer *server)
    : Client(new LLMClientInterface(server), Utils::Id())
{
    server->setParent(this);
    setName(QStringLiteral("Tesselo"));
    // The server reads the editor's text when a request comes and keeps nothing of the edits:
    // they go at a long rest or with the next request, not after every key.
    setDocumentChangeUpdateThreshold(1000);
    LanguageClient::LanguageFilter filter;
    filter.mimeTypes = QStringList{QStringLiteral("*")};
    setSupportedLanguage(filter);
    start();

    documentOpenedConnection = connect(Core::EditorManager::instance(),
                                       &Core::EditorManager::documentOpened,
                                       this,
                                       [this](Core::IDocument *document) {
                                           if (auto text = qobject_cast<TextDocument *>(document))
                                               openDocument(text);
                                       });
    documentClosedConnection = connect(Core::EditorManager::instance(),
                                       &Core::EditorManager::documentClosed,
                                       this,
                                       [this](Core::IDocument *document) {
                                           if (auto text = qobject_cast<TextDocument *>(document)) {
                                               closeDocument(text);
                                               documentProjects.remove(text);
                                           }
                                       });
    // Which project holds a file changes only when projects come and go.
    auto forgetDocumentProjects = [this] {
        documentProjects.clear();
    };
    connect(ProjectExplorer::ProjectManager::instance(),
            &ProjectExplorer::ProjectManager::projectAdded,
            this,
            forgetDocumentProjects);
    connect(ProjectExplorer::ProjectManager::instance(),
            &ProjectExplorer::ProjectManager::projectRemoved,
            this,
            forgetDocumentProjects);
    openEveryTextDocument();
    // Completion switched on (the general switch, or a project's own, whose save applies the
    // general settings) reaches the documents already open: opening is where typing in them
    // starts to count. Those still off, and those open already, are passed over.
    connect(&Settings::generalSettings(),
            &Utils::AspectContainer::applied,
            this,
            &TesseloClient::openEveryTextDocument);
    typingTimer.start();
}

void TesseloClient::openEveryTextDocument()
{
    for (Core::IDocument *document : Core::DocumentModel::openedDocuments()) {
        if (auto text = qobject_cast<TextDocument *>(document))
            openDocument(text);
    }
}

TesseloClient::~TesseloClient()
{
    // The projects outlive this client. Their signals must not reach handlers that erase from
    // projectSettings while the members are being destroyed.
    for (const auto &[project, settings] : projectSettings)
        disconnect(project, nullptr, this, nullptr);
    disconnect(documentOpenedConnection);
    disconnect(documentClosedConnection);
    qDeleteAll(scheduledRequests);
    scheduledRequests.clear();
}

void TesseloClient::openDocument(TextDocument *document)
{
    // Runs again for open documents whenever the general settings are applied. Without the check
    // each pass would add another change handler, and every character would be counted twice or
    // more.
    if (!document || documentOpen(document))
        return;
    if (!isEnabledForProject(projectOf(document->filePath())))
        return;
    Client::openDocument(document);
    // The base class may leave the document unopened; then no typing in it is to be counted.
    if (!documentOpen(document))
        return;
    connect(document,
            &TextDocument::contentsChangedWithPosition,
            this,
            [this, document](int position, int charsRemoved, int charsAdded) {
                onContentsChanged(document, position, charsRemoved, charsAdded);
            });
    // Saving under a new path can move a document to another project, so its cached project is
    // looked up again on next use.
    auto forgetProject = [this, document] {
        documentProjects.remove(document);
    };
    connect(document, &Core::IDocument::filePathChanged, this, forgetProject);
    connect(document, &QObject::destroyed, this, forgetProject);
}

bool TesseloClient::canOpenProject(ProjectExplorer::Project *project)
{
    return isEnabledForProject(project);
}

bool TesseloClient::isEnabledForProject(ProjectExplorer::Project *project) const
{
    if (!project)
        return Settings::generalSettings().enableTesselo();
    auto known = projectSettings.find(project);
    if (known == projectSettings.end()) {
        auto forget = [this, project] {
            disconnect(project, nullptr, this, nullptr);
            projectSettings.erase(project);
        };
        connect(Settings::ProjectSettingsNotifier::forProject(project),
                &Settings::ProjectSettingsNotifier::saved,
                this,
                forget,
                Qt::SingleShotConnection);
        connect(project, &QObject::destroyed, this, forget);
        known
            = projectSettings.emplace(project, std::make_unique<Settings::ProjectSettings>(project))
                  .first;
    }
    return known->second->isEnabled();
}

// Cached form of projectOf for the path that runs on each edit. Nothing is cached while no project
// is open.
ProjectExplorer::Project *TesseloClient::projectOfDocument(TextDocument *document)
{
    if (!ProjectExplorer::ProjectManager::hasProjects())
        return nullptr;
    auto known = documentProjects.constFind(document);
    if (known == documentProjects.cend())
        known = documentProjects.insert(document, projectOf(document->filePath()));
    return *known;
}

void TesseloClient::handleDiagnostics(const PublishDiagnosticsParams &params)
{
    Q_UNUSED(params)
}

bool TesseloClient::supportsDocumentSymbols(const TextDocument *document) const
{
    Q_UNUSED(document)
    return false;
}

// Also disarms a timer already running: its timeout checks the count again and sends nothing when
// it finds zero.
void TesseloClient::resetTypingWindow()
{
    recentCharCount = 0;
    typingTimer.restart();
}

void TesseloClient::onContentsChanged(TextDocument *document,
                                      int position,
                                      int charsRemoved,
                                      int charsAdded)
{
    const Settings::CodeCompletionSettings &settings = Settings::codeCompletionSettings();
    if (!settings.ccAutoCompletion())
        return;
    if (!isEnabledForProject(projectOfDocument(document)))
        return;
    if (!disablingPatternFor(document->filePath()).isEmpty())
        return;
    TextEditor::BaseTextEditor *textEditor = TextEditor::BaseTextEditor::currentTextEditor();
    if (!textEditor || textEditor->textDocument() != document)
        return;
    if (settings.ccUseProjectChangesCache())
        ChangesManager::instance().recordChange(
            document, position, charsRemoved, charsAdded, int(settings.ccMaxChangesCacheSize()));

    TextEditorWidget *widget = textEditor->editorWidget();
    if (!widget || widget->isReadOnly() || widget->multiTextCursor().hasMultipleCursors())
        return;
    // Its cursor moves are followed from the first edit on: an edit that asks for no request
    // (a deletion, an Undo) may still bring back a suggestion the cache holds.
    timerFor(widget);
    const int cursor = widget->textCursor().position();
    if (cursor < position || cursor > position + charsAdded)
        return; // not an edit at the cursor
    if (charsRemoved > 0 || charsAdded <= 0) {
        resetTypingWindow();
        return;
    }
    // The character left of the cursor, read straight from the document: a cursor move would
    // lay the whole line out again for every character typed.
    if (cursor <= 0 || document->document()->characterAt(cursor - 1).isPunct()) {
        resetTypingWindow();
        return;
    }

    recentCharCount += charsAdded;
    if (typingTimer.elapsed() > settings.autoCompletionTypingInterval()) {
        // The window is counted from its first character: an old one starts over here.
        recentCharCount = charsAdded;
        typingTimer.restart();
    }
    if (recentCharCount > settings.autoCompletionCharThreshold())
        scheduleRequest(widget);
}

QTimer *TesseloClient::timerFor(TextEditorWidget *editor)
{
    if (QTimer *timer = scheduledRequests.value(editor))
        return timer;
    auto timer = new QTimer(this);
    timer->setSingleShot(true);
    // The coarse timer fires up to 5 % of its interval early or late.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, editor] { onScheduledRequestTimeout(editor); });
    connect(editor, &QObject::destroyed, this, [this, editor] {
        delete scheduledRequests.take(editor);
        cancelRunningRequest(editor);
    });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, editor] {
        cancelRunningRequest(editor);
        scheduleCacheLookup(editor);
    });
    scheduledRequests.insert(editor, timer);
    return timer;
}

void TesseloClient::scheduleRequest(TextEditorWidget *editor)
{
    cancelRunningRequest(editor);
    QTimer *timer = timerFor(editor);
    timer->setProperty(cursorPositionProperty, editor->textCursor().position());
    timer->setProperty(requestAllowedProperty, true);
    timer->start(int(Settings::codeCompletionSettings().startSuggestionTimer()));
}

void TesseloClient::scheduleCacheLookup(TextEditorWidget *editor)
{
    if (m_suggestionCache.size() == 0)
        return;
    QTimer *timer = scheduledRequests.value(editor);
    const int position = editor->textCursor().position();
    // Typing armed the timer for this very place: it stays armed for a request.
    if (!timer
        || (timer->isActive() && timer->property(cursorPositionProperty).toInt() == position))
        return;
    timer->setProperty(cursorPositionProperty, position);
    timer->setProperty(requestAllowedProperty, false);
    timer->start(int(Settings::codeCompletionSettings().startSuggestionTimer()));
}

void TesseloClient::onScheduledRequestTimeout(TextEditorWidget *editor)
{
    QTimer *timer = scheduledRequests.value(editor);
    if (!timer)
        return;
    // A move, or punctuation typed while the timer ran, means the user is not waiting here.
    if (editor->textCursor().position() != timer->property(cursorPositionProperty).toInt())
        return;
    if (timer->property(requestAllowedProperty).toBool()
        && recentCharCount > Settings::codeCompletionSettings().autoCompletionCharThreshold()) {
        requestCompletions(editor);
        return;
    }
    if (!editor->textDocument() || !readyForSuggestion(editor)
        || !isEnabledForProject(projectOf(editor->textDocument()->filePath()))
        || !disablingPatternFor(editor->textDocument()->filePath()).isEmpty()) {
        return;
    }
    showCachedSuggestion(editor, cacheKeyAt(editor));
}

bool TesseloClient::readyForSuggestion(TextEditorWidget *editor)
{
    return !editor->multiTextCursor().hasMultipleCursors() && !editor->textCursor().hasSelection()
           && !editor->suggestionVisible();
}

QByteArray TesseloClient::cacheKeyAt(TextEditorWidget *editor) const
{
    // What chose the model is part of the key: another model's suggestion is not this one's.
    const LLMCore::CompletionRequestSettings settings = Settings::completionRequestSettings();
    const QString configuration
        = QStringList{settings.providerName, settings.url, settings.model, settings.templateName}
              .join(u'\n');
    const QTextCursor cursor = editor->textCursor();
    const DocumentContextReader reader(editor->textDocument(), settings.context);
    const int line = cursor.blockNumber();
    const int column = cursor.positionInBlock();
    return SuggestionCache::keyFor(
        reader.contextBefore(line, column), reader.contextAfter(line, column), configuration);
}

bool TesseloClient::showCachedSuggestion(TextEditorWidget *editor, const QByteArray &key)
{
    const std::optional<QString> text = m_suggestionCache.find(key);
    if (!text)
        return false;
    const QTextCursor cursor = editor->textCursor();
    const Utils::Text::Position position{cursor.blockNumber() + 1, cursor.positionInBlock()};
    TextEditor::CyclicSuggestion::Data data;
    data.range.begin = position;
    data.range.end = position;
    data.position = position;
    data.text = *text;
    Logger::instance().log(QStringLiteral("Suggestion from the cache, no request sent"), true);
    editor->insertSuggestion(std::make_unique<LLMSuggestion>(QList{data}, editor->document(), 0));
    return true;
}

void TesseloClient::requestCompletions(TextEditorWidget *editor)
{
    if (!editor || !editor->textDocument())
        return;
    const Utils::FilePath filePath = editor->textDocument()->filePath();
    if (!isEnabledForProject(projectOf(filePath)))
        return;
    if (!disablingPatternFor(filePath).isEmpty())
        return;
    if (!readyForSuggestion(editor))
        return;

    // A context seen before is answered from the cache, without asking the model.
    const QByteArray cacheKey = cacheKeyAt(editor);
    if (showCachedSuggestion(editor, cacheKey))
        return;

    GetCompletionParams params;
    params.setUri(hostPathToServerUri(filePath).toString());
    params.setVersion(documentVersion(filePath));
    params.setPosition(Position(editor->textCursor()));
    GetCompletionRequest request(params);
    request.setResponseCallback([this, key = editor, editor = QPointer<TextEditorWidget>(editor)](
                                    const GetCompletionRequest::Response &response) {
        if (!editor) {
            // An editor without a delay timer leaves its entry behind when it goes.
            const auto running = runningRequests.constFind(key);
            if (running != runningRequests.cend() && running->id() == response.id()) {
                runningRequests.erase(running);
                runningCacheKeys.remove(key);
            }
        }
        QTC_ASSERT(editor, return );
        showCompletions(response, editor);
    });
    runningRequests.insert(editor, request);
    runningCacheKeys.insert(editor, cacheKey);
    sendMessage(request, SendDocUpdates::Send, LanguageClient::Schedule::Delayed);
}

void TesseloClient::cancelRunningRequest(TextEditorWidget *editor)
{
    const auto running = runningRequests.constFind(editor);
    if (running == runningRequests.cend())
        return;
    const MessageId id = running->id();
    runningRequests.erase(running);
    runningCacheKeys.remove(editor);
    cancelRequest(id);
}

void TesseloClient::showCompletions(const GetCompletionRequest::Response &response,
                                    TextEditorWidget *editor)
{
    if (const std::optional<GetCompletionRequest::Response::Error> error = response.error())
        log(*error);

    // The position the answer belongs to. A request replaced by a newer one for the same editor
    // still answers; it leaves the newer one's entry alone and is measured by its own position.
    // The revision it was made for, too: an edit that leaves the cursor where it was (Delete,
    // a change on another line) makes the answer one for a text that is gone.
    int requestPosition = -1;
    int requestVersion = -1;
    const auto running = runningRequests.constFind(editor);
    if (running != runningRequests.cend() && running->id() == response.id()) {
        if (const std::optional<GetCompletionParams> params = running->params()) {
            requestPosition = params->position().toPositionInDocument(editor->document());
            requestVersion = params->version();
        }
        runningRequests.erase(running);
    } else {
        return;
    }
    const QByteArray cacheKey = runningCacheKeys.take(editor);

    const QTextCursor cursor = editor->textCursor();
    if (editor->multiTextCursor().hasMultipleCursors() || cursor.hasSelection()
        || cursor.position() != requestPosition || !editor->textDocument()
        || documentVersion(editor->textDocument()->filePath()) != requestVersion) {
        return; // the user has moved on
    }

    const std::optional<GetCompletionResponse> result = response.result();
    if (!result)
        return;
    QList<TextEditor::CyclicSuggestion::Data> suggestions;
    for (Completion completion : result->completions().value_or(QList<Completion>())) {
        if (!completion.isValid() || completion.text().trimmed().isEmpty())
            continue;
        const Range range = completion.range();
        if (range.start().line() == range.end().line()) {
            QString text = completion.text();
            qsizetype end = text.size();
            while (end > 0 && text.at(end - 1).isSpace())
                --end;
            text.truncate(end);
            completion.setText(text);
        }
        TextEditor::CyclicSuggestion::Data data;
        data.range.begin = {range.start().line() + 1, range.start().character()};
        data.range.end = {range.end().line() + 1, range.end().character()};
        data.position = {completion.position().line() + 1, completion.position().character()};
        data.text = completion.text();
        suggestions.append(data);
    }
    if (suggestions.isEmpty())
        return;
    if (!cacheKey.isEmpty())
        m_suggestionCache.insert(cacheKey, suggestions.first().text);
    editor->insertSuggestion(std::make_unique<LLMSuggestion>(suggestions, editor->document(), 0));
}

} // namespace Tesselo
