/*
 * Ties a chat surface to its model, client, settings and files. Questions pass through sendMessage
 * to the client interface, together with the text of the attachments; finished replies come back
 * as a signal that triggers autosave. Signals from the model, the settings and the editor keep the
 * token estimate, the colours' users and the unsaved mark current, while the file in use is
 * changed through setConversationFile. Loading or clearing resets the model, which forgets that
 * file, so a load must set its path afterwards. restoreLastConversation has to run before the
 * surface's last file can be remembered.
 */
#include "chatrootview.h"

#include "chatserializer.h"
#include "chatutils.h"
#include "clientinterface.h"

#include "llmcore/logger.h"
#include "llmcore/tesselotr.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"
#include "settings/projectsettings.h"

#include <coreplugin/editormanager/documentmodel.h>
#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/editormanager/ieditor.h>
#include <coreplugin/icore.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/textdocument.h>
#include <texteditor/texteditor.h>
#include <utils/theme/theme.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Tesselo::Chat {

namespace {

// Every chat surface alive, so that two never take the same file as their own.
QSet<const ChatRootView *> &liveViews()
{
    // The constructor adds a view and the destructor takes it out, so the pointers found here
    // belong to living views. restoreLastConversation goes through them to see which files are in
    // use.
    static QSet<const ChatRootView *> views;
    return views;
}

Utils::Key lastConversationKey(const QString &surface)
{
    // One settings entry per surface name, so different surfaces remember their conversations
    // separately: "outputPane" gives "Tesselo.ChatLastConversation.outputPane".
    return Utils::keyFromString(QStringLiteral("Tesselo.ChatLastConversation.") + surface);
}

// Whether `path` names a file directly inside `directory` once both are made absolute and
// clean: a name made from the user's text never reaches another folder.
bool liesIn(const QString &path, const QString &directory)
{
    const QString folder = QDir::cleanPath(QDir(directory).absolutePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // With the directory "/h", the path "/h/../x.json" is cleaned to "/x.json", whose folder is
    // "/", and is refused. A file in a subfolder is refused too, as its folder is not equal to
    // `folder`. The comparison is by path text; symbolic links are not resolved.
    return QFileInfo(file).absolutePath() == folder && QFileInfo(file).fileName() != "..";
}

// At most `units` UTF-16 code units of `text`, never half of a character.
QStringView firstUnits(QStringView text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    // A character outside the basic plane takes two units, a high and a low surrogate. Cutting "a"
    // plus an emoji (3 units) at 2 would end on the high surrogate, so 1 unit is returned.
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    return text.first(units);
}

bool allowedInName(char32_t c)
{
    // ASCII only, so an accented letter is not allowed. Dots, slashes and percent signs are
    // outside the set as well, which getAutosaveFilePath relies on when it builds a path from the
    // result.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || c == '-';
}

TextEditor::TextEditorWidget *currentEditorWidget()
{
    return TextEditor::TextEditorWidget::currentTextEditorWidget();
}

// A chat file dialog without parent, starting in `directory` when there is one. When accepted
// with a file chosen, `chosen` gets the first; either way the dialog deletes itself, and it goes
// with the view if the view goes first.
QFileDialog *makeFileDialog(ChatRootView *view,
                            const QString &title,
                            const QString &directory,
                            const std::function<void(const QString &)> &chosen)
{
    auto *dialog = new QFileDialog(nullptr, title);
    dialog->setNameFilter(ChatRootView::tr("JSON files (*.json)"));
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    // The dialog has no parent to delete it, so the view's end has to be connected to its
    // deletion.
    QObject::connect(view, &QObject::destroyed, dialog, &QObject::deleteLater);
    // The view is the context of this connection, so `chosen`, whose callers capture the view in
    // it, is not called after the view is gone.
    QObject::connect(dialog, &QFileDialog::finished, view, [dialog, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen(files.constFirst());
        dialog->deleteLater();
    });
    return dialog;
}

} // namespace

ChatRootView::ChatRootView(QQuickItem *parent)
    : QQuickItem(parent)
    , m_chatModel(new ChatModel(this))
    , m_clientInterface(new ClientInterface(m_chatModel, this))
    , m_sharing(Settings::chatAssistantSettings().caSharingCurrentFile())
{
    liveViews().insert(this);
    auto &chat = Settings::chatAssistantSettings();
    // The limit of what a request carries is the chat settings' token limit, as it is and as it
    // changes.
    m_chatModel->setTokensThreshold(int(chat.caTokensThreshold()));
    connect(&chat.caTokensThreshold, &Utils::BaseAspect::changed, m_chatModel, [this] {
        m_chatModel->setTokensThreshold(int(Settings::chatAssistantSettings().caTokensThreshold()));
    });
    // m_sharing is this chat's own state and can differ from the setting through setSharing. A
    // change of the setting overrides it.
    connect(&chat.caSharingCurrentFile, &Utils::BaseAspect::changed, this, [this] {
        emit isSharingCurrentFileChanged();
        setSharing(isSharingCurrentFile());
    });
    connect(m_clientInterface,
            &ClientInterface::messageReceivedCompletely,
            this,
            &ChatRootView::autosave);
    // A cleared conversation must not go on in the old file, or the next autosave would overwrite
    // the earlier conversation with the new one.
    connect(m_chatModel, &ChatModel::modelReseted, this, [this] { setConversationFile({}); });
    connect(m_clientInterface, &ClientInterface::errorOccurred, this, [this](const QString &error) {
        setRequestError(error, m_clientInterface->lastRequestUrl());
    });
    connect(m_clientInterface,
            &ClientInterface::runningChanged,
            this,
            &ChatRootView::requestRunningChanged);
    connect(&Settings::generalSettings().caModel,
            &Utils::BaseAspect::changed,
            this,
            &ChatRootView::modelNameChanged);

    // Any change of the conversation leaves it unsaved, until it is written or read again.
    const auto changed = [this] {
        // While a file is loaded, the model's signals are not edits, and loadHistory sets the mark
        // itself. An empty conversation counts as saved, having nothing to lose.
        if (!m_loading)
            setUnsaved(m_chatModel->rowCount() > 0);
    };
    connect(m_chatModel, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_chatModel, &QAbstractItemModel::rowsRemoved, this, changed);
    // Connected separately from `changed`, because rowsChanged has to be emitted during a load as
    // well.
    for (const auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_chatModel, rows, this, &ChatRootView::rowsChanged);
    connect(m_chatModel, &QAbstractItemModel::modelReset, this, &ChatRootView::rowsChanged);
    connect(m_chatModel, &QAbstractItemModel::dataChanged, this, changed);

    // The badge follows whatever changes what the next request carries.
    connect(m_chatModel, &ChatModel::totalTokensChanged, this, &ChatRootView::updateTokensSent);
    connect(this, &ChatRootView::sharingChanged, this, &ChatRootView::updateTokensSent);
    connect(this, &ChatRootView::attachmentsChanged, this, &ChatRootView::updateTokensSent);
    connect(m_chatModel, &ChatModel::tokensThresholdChanged, this, &ChatRootView::updateTokensSent);
    for (Utils::BaseAspect *aspect : std::initializer_list<Utils::BaseAspect *>{
             &chat.useChatSystemPrompt, &chat.chatSystemPrompt}) {
        connect(aspect, &Utils::BaseAspect::changed, this, &ChatRootView::updateTokensSent);
    }
    // The current editor matters because the shared file's size is part of the estimate.
    if (Core::EditorManager *editors = Core::EditorManager::instance()) {
        connect(editors,
                &Core::EditorManager::currentEditorChanged,
                this,
                &ChatRootView::updateTokensSent);
    }
    // Nothing above has set the colours or the first estimate, so both are computed once here
    // rather than waiting for a signal.
    generateColors();
    updateTokensSent();
}

ChatRootView::~ChatRootView()
{
    // Without this the set would keep a dangling pointer, which restoreLastConversation of another
    // chat would follow.
    liveViews().remove(this);
}

QColor ChatRootView::backgroundColor() const
{
    return Utils::creatorColor(Utils::Theme::BackgroundColorNormal);
}

QColor ChatRootView::generateColor(const QColor &baseColor,
                                   float hueOffset,
                                   float saturationFactor,
                                   float lightnessFactor)
{
    float h = 0, s = 0, l = 0, a = 0;
    baseColor.getHslF(&h, &s, &l, &a);
    // The added 1.0 keeps a negative offset inside 0..1. An achromatic colour reports hue -1;
    // its saturation stays 0, so the hue it ends with has no visible effect.
    const float hue = static_cast<float>(std::fmod(double(hueOffset) + h + 1.0, 1.0));
    const float saturation = s * saturationFactor;
    // A factor above 1 moves the colour towards the middle from either side: with 1.2, a lightness
    // of 0.2 becomes 0.24 and one of 0.9 becomes 0.75.
    const float lightness = l < 0.5f ? l * lightnessFactor : l / lightnessFactor;
    const auto unit = [](float value) {
        return std::clamp(value, 0.0f, 1.0f);
    };
    // The factors can take saturation above 1, and fromHslF gives an invalid colour for values out
    // of range, so each component is clamped first.
    return QColor::fromHslF(unit(hue), unit(saturation), unit(lightness), unit(a));
}

ChatRootView::GeneratedColors ChatRootView::colorsFor(const QColor &background)
{
    struct Rule
    {
        float hueOffset, saturationFactor, lightnessFactor;
    };
    // lightness() runs from 0 to 255, so this splits the range in the middle. Dark backgrounds get
    // factors at least as large for lightness, and wider hue offsets.
    const bool light = background.lightness() > 127;
    const Rule primary = light ? Rule{0.05f, 1.05f, 1.1f} : Rule{0.1f, 1.2f, 1.4f};
    const Rule secondary = light ? Rule{-0.05f, 1.1f, 1.2f} : Rule{-0.1f, 1.1f, 1.2f};
    const Rule code = light ? Rule{0.02f, 0.95f, 1.05f} : Rule{0.05f, 0.8f, 1.1f};
    const auto make = [&background](const Rule &rule) {
        return generateColor(
            background, rule.hueOffset, rule.saturationFactor, rule.lightnessFactor);
    };
    return {make(primary), make(secondary), make(code)};
}

void ChatRootView::generateColors()
{
    const GeneratedColors colors = colorsFor(backgroundColor());
    m_primaryColor = colors.primary;
    m_secondaryColor = colors.secondary;
    m_codeColor = colors.code;
    // The pair is ordered user first, then reply; std::tie assigns by position, so swapping either
    // side would swap the bubbles.
    std::tie(m_userBubbleColor, m_replyBubbleColor) = bubbleColorsFor(backgroundColor());
}

std::pair<QColor, QColor> ChatRootView::bubbleColorsFor(const QColor &background)
{
    const bool light = background.lightness() > 127;
    // For a light background of lightness 0.95 the user's bubble gets 0.82 and the reply's 0.90;
    // for a dark one of 0.15 they get 0.32 and 0.22. The clamp keeps the steps in range near black
    // and white. The reply's saturation is 0, so it is a plain grey.
    const float l = background.lightnessF();
    // Both a clear step from the background, the user's also a clear step of colour from the
    // reply's, so each reads as its own at a glance.
    const QColor user = light ? QColor::fromHslF(0.6f, 0.7f, std::clamp(l - 0.13f, 0.f, 1.f))
                              : QColor::fromHslF(0.6f, 0.45f, std::clamp(l + 0.17f, 0.f, 1.f));
    const QColor reply = light ? QColor::fromHslF(0.f, 0.f, std::clamp(l - 0.05f, 0.f, 1.f))
                               : QColor::fromHslF(0.f, 0.f, std::clamp(l + 0.07f, 0.f, 1.f));
    return {user, reply};
}

void ChatRootView::setStatusMessage(const QString &message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

void ChatRootView::dismissStatus()
{
    setStatusMessage({});
}

void ChatRootView::setRequestError(const QString &error, const QString &url)
{
    // The error and its address are compared and replaced together, with one signal, so a listener
    // does not see a new error beside the old address. Two empty strings clear the error.
    if (m_requestError == error && m_requestErrorUrl == url)
        return;
    m_requestError = error;
    m_requestErrorUrl = url;
    emit requestErrorChanged();
}

void ChatRootView::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    emit unsavedChanged();
}

void ChatRootView::setConversationFile(const QString &path)
{
    if (m_recentFilePath == path)
        return;
    m_recentFilePath = path;
    // m_surface is empty until restoreLastConversation has named it, and until then nothing is
    // written to the settings. An empty path removes the entry, so that a cleared conversation is
    // not restored later.
    if (!m_surface.isEmpty()) {
        Utils::QtcSettings *settings = Core::ICore::settings();
        if (path.isEmpty())
            settings->remove(lastConversationKey(m_surface));
        else
            settings->setValue(lastConversationKey(m_surface), path);
    }
    emit conversationFileChanged();
}

bool ChatRootView::isSharingCurrentFile() const
{
    return Settings::chatAssistantSettings().caSharingCurrentFile();
}

void ChatRootView::setSharing(bool sharing)
{
    if (m_sharing == sharing)
        return;
    m_sharing = sharing;
    emit sharingChanged();
}

bool ChatRootView::isRequestRunning() const
{
    return m_clientInterface->isRunning();
}

QString ChatRootView::modelName() const
{
    return Settings::generalSettings().caModel.expandedValue();
}

// Adds the fixed part (system prompt, shared file, attachments) to the history that fits beside
// it. A prompt of 400 characters and a file of 8000 make 100 + 2000 = 2100, which leaves 5900 of a
// limit of 8000 for messages. If the newest question alone is over the limit, the history is empty
// and only the fixed part is counted.
void ChatRootView::updateTokensSent()
{
    // The shared file by its size: reading the file for every chunk of a reply would cost more
    // than the estimate is worth. The request itself counts what it sends.
    int fixed = 0;
    const auto &chat = Settings::chatAssistantSettings();
    if (chat.useChatSystemPrompt())
        fixed += m_chatModel->estimateTokenCount(chat.chatSystemPrompt.expandedValue());
    if (m_sharing) {
        if (TextEditor::TextEditorWidget *editor = currentEditorWidget())
            fixed += editor->document()->characterCount() / 4;
    }
    fixed += m_chatModel->estimateTokenCount(attachedContext());
    const ChatModel::RequestHistory history
        = m_chatModel->messagesForRequest(m_chatModel->tokensThreshold(), fixed);
    const int sent = fixed + history.tokens;
    // This runs for every chunk of a streamed reply, so the signal is held back when the sum stays
    // the same.
    if (sent == m_tokensSent)
        return;
    m_tokensSent = sent;
    emit tokensSentChanged();
}

QVariantList ChatRootView::attachments() const
{
    QVariantList list;
    for (const Attachment &attachment : m_attachments)
        list.append(QVariantMap{{"label", attachment.label}, {"kind", attachment.kind}});
    return list;
}

QString ChatRootView::attachedContext() const
{
    QString context;
    // No separator is needed: attachDocument and attachSelection both begin their context with two
    // line breaks.
    for (const Attachment &attachment : m_attachments)
        context += attachment.context;
    return context;
}

void ChatRootView::beforeRequest()
{
    setRequestError({}, {});
}

// The attached text is copied into m_lastAttachedContext before the list is emptied, because retry
// and regenerate send the question again with that copy. Attachments therefore go with one
// question and do not carry over to the next. A message of only white space changes nothing, not
// even a shown error.
void ChatRootView::sendMessage(const QString &message, bool sharingCurrentFile)
{
    if (message.trimmed().isEmpty())
        return;
    beforeRequest();
    m_lastAttachedContext = attachedContext();
    m_clientInterface->sendMessage(message, sharingCurrentFile, m_lastAttachedContext);
    if (!m_attachments.isEmpty()) {
        m_attachments.clear();
        emit attachmentsChanged();
    }
}

void ChatRootView::retry()
{
    beforeRequest();
    // Sharing follows the switch as it is now, not as it was when the question was first sent; the
    // attachments are those of the last sendMessage.
    m_clientInterface->resendLastQuestion(m_sharing, m_lastAttachedContext);
}

void ChatRootView::regenerate()
{
    const int question = m_chatModel->lastUserRow();
    if (question < 0)
        return;
    // Cancelled before the rows go: a late chunk would no longer match the last message's id, and
    // addMessage would append it as a new reply.
    m_clientInterface->cancelRequest();
    beforeRequest();
    // Starting one row after the question keeps the question. When nothing follows it, the row is
    // past the end and removeFrom does nothing.
    m_chatModel->removeFrom(question + 1);
    m_clientInterface->resendLastQuestion(m_sharing, m_lastAttachedContext);
}

void ChatRootView::sendEditedQuestion(const QString &text)
{
    const int question = m_chatModel->lastUserRow();
    if (question < 0 || text.trimmed().isEmpty())
        return;
    m_clientInterface->cancelRequest();
    // Here the question itself goes too, along with what came after it, and the edited text is
    // sent as a new question through sendMessage.
    m_chatModel->removeFrom(question);
    sendMessage(text, m_sharing);
}

QString ChatRootView::lastQuestion() const
{
    const int question = m_chatModel->lastUserRow();
    return question < 0 ? QString() : m_chatModel->getChatHistory().at(question).content;
}

void ChatRootView::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ChatRootView::cancelRequest()
{
    // The result is the id of the reply that was stopped, which markStopped needs to find it;
    // empty means there is nothing to mark or to write.
    const QString stopped = m_clientInterface->cancelRequest();
    if (stopped.isEmpty())
        return;
    // This must come before autosave: the mark changes the model and so leaves the conversation
    // unsaved, and a successful autosave clears that again.
    m_chatModel->markStopped(stopped);
    // What the view shows is what the file keeps.
    autosave();
}

bool ChatRootView::insertAtCursor(const QString &code)
{
    if (ChatUtils::insertAtCursor(code))
        return true;
    setStatusMessage(Tr::tr("There is no editor to insert the code into: open a file first."));
    return false;
}

void ChatRootView::checkSetup()
{
    ChatUtils::checkSetup();
}

QVariantList ChatRootView::attachableDocuments() const
{
    const Core::IDocument *current = Core::EditorManager::currentDocument();
    QSet<QString> attached;
    for (const Attachment &attachment : m_attachments)
        attached.insert(attachment.label);
    QVariantList documents;
    for (Core::IDocument *document : Core::DocumentModel::openedDocuments()) {
        // The current document is left out, since sharing the current file already covers it. The
        // cast leaves out documents that are not text.
        if (document == current || !qobject_cast<TextEditor::TextDocument *>(document))
            continue;
        const QString path = document->filePath().toString();
        if (attached.contains(document->filePath().fileName()))
            continue;
        documents.append(QVariantMap{{"label", document->filePath().fileName()}, {"path", path}});
    }
    return documents;
}

bool ChatRootView::canAttachSelection() const
{
    TextEditor::TextEditorWidget *editor = currentEditorWidget();
    return editor && editor->textCursor().hasSelection();
}

void ChatRootView::attachDocument(const QString &path)
{
    // The cast gives null both for a path that is not open and for a document that is not text, so
    // one check covers the two cases.
    auto *document = qobject_cast<TextEditor::TextDocument *>(
        Core::DocumentModel::documentForFilePath(Utils::FilePath::fromString(path)));
    if (!document)
        return;
    // The text is taken now, and later edits of the document do not reach the attachment. The
    // two-argument arg() fills both places in one pass, so a "%1" or "%2" within the file's own
    // text stays as it is; two chained calls could replace it.
    m_attachments.append({document->filePath().fileName(),
                          QStringLiteral("file"),
                          QStringLiteral("\n\nAttached file: %1\nFile content:\n%2")
                              .arg(document->filePath().toString(), document->plainText())});
    emit attachmentsChanged();
}

void ChatRootView::attachSelection()
{
    TextEditor::TextEditorWidget *editor = currentEditorWidget();
    if (!editor || !editor->textCursor().hasSelection())
        return;
    // The paragraph separators of a selection are line breaks in the file.
    const QString text
        = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    const QString file
        = editor->textDocument() ? editor->textDocument()->filePath().fileName() : QString();
    // Line breaks plus one: "a\nb" counts as 2 lines, and a selection within one line as 1.
    const int lines = int(text.count('\n')) + 1;
    const QString label = file.isEmpty()
                              ? Tr::tr("Selection (%n lines)", nullptr, lines)
                              : Tr::tr("%1: selection (%n lines)", nullptr, lines).arg(file);
    m_attachments.append(
        {label,
         QStringLiteral("selection"),
         QStringLiteral("\n\nSelected text%1:\n%2")
             .arg(file.isEmpty() ? QString() : QStringLiteral(" from ") + file, text)});
    emit attachmentsChanged();
}

void ChatRootView::removeAttachment(int index)
{
    // The index comes from the view's list, which may have been emptied by sendMessage in the
    // meantime, so an index out of range is ignored.
    if (index < 0 || index >= m_attachments.size())
        return;
    m_attachments.removeAt(index);
    emit attachmentsChanged();
}

void ChatRootView::reportHistoryFailure(const QString &message)
{
    Logger::instance().log(message, true);
    setStatusMessage(message);
}

// Writes the conversation and, on success only, makes the path its file, so that after a failed
// save autosave still writes to the earlier one. The status is dismissed last to take away the
// message of an earlier failure.
bool ChatRootView::saveHistory(const QString &filePath)
{
    const SerializationResult result = ChatSerializer::saveToFile(m_chatModel, filePath);
    if (!result) {
        reportHistoryFailure(QStringLiteral("Failed to save chat history: %1").arg(result.error()));
        return false;
    }
    // Saved under a name of the user's choosing, the conversation goes on in that file.
    setConversationFile(filePath);
    setUnsaved(false);
    dismissStatus();
    return true;
}

bool ChatRootView::loadHistory(const QString &filePath)
{
    // Loaded over the running reply, which belongs to the conversation it was asked in.
    m_clientInterface->cancelRequest();
    // Keeps the `changed` handler of the constructor from marking the conversation unsaved for the
    // rows that the load itself puts in. It has to be reset before the result is looked at, as the
    // failure path returns early.
    m_loading = true;
    const SerializationResult result = ChatSerializer::loadFromFile(m_chatModel, filePath);
    m_loading = false;
    if (!result) {
        reportHistoryFailure(QStringLiteral("Failed to load chat history: %1").arg(result.error()));
        return false;
    }
    // After the load's clear, which forgot the previous file.
    setConversationFile(filePath);
    setUnsaved(false);
    setRequestError({}, {});
    dismissStatus();
    return true;
}

// Runs after each completed reply and after a stopped one. It does nothing for an empty
// conversation, when autosave is switched off, or when there is no usable path.
void ChatRootView::autosave()
{
    if (m_chatModel->rowCount() == 0 || !Settings::chatAssistantSettings().caAutosave())
        return;
    const QString path = getAutosaveFilePath();
    if (path.isEmpty())
        return;
    // On a failure the conversation stays unsaved, and the next reply tries the same file again.
    const SerializationResult result = ChatSerializer::saveToFile(m_chatModel, path);
    // Set even when the write failed: getAutosaveFilePath returns this path as long as it is set,
    // whereas a name made anew could carry a later minute and lead to a second file.
    setConversationFile(path);
    if (!result) {
        reportHistoryFailure(QStringLiteral("Failed to save chat history: %1").arg(result.error()));
        return;
    }
    setUnsaved(false);
}

void ChatRootView::clearChat()
{
    m_clientInterface->clearMessages();
    // Needed here because the model's reset is not connected to the `changed` handler, so clearing
    // alone would leave the old mark in place.
    setUnsaved(false);
    setRequestError({}, {});
}

void ChatRootView::saveChat()
{
    // Without a file yet the dialog asks for one, and its handler calls saveHistory later;
    // otherwise the known file is overwritten without asking.
    if (m_recentFilePath.isEmpty())
        showSaveDialog();
    else
        saveHistory(m_recentFilePath);
}

void ChatRootView::restoreLastConversation(const QString &surface)
{
    // Set before the checks that return early, so that setConversationFile can record this
    // surface's file even when nothing is restored.
    m_surface = surface;
    if (!Settings::chatAssistantSettings().caAutosave())
        return;
    const QString path = Core::ICore::settings()->value(lastConversationKey(surface)).toString();
    // The remembered file may have been deleted or moved since; the chat then simply starts empty,
    // with no error shown.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // Another chat of this program has it open: two chats writing one file would lose words.
    for (const ChatRootView *view : std::as_const(liveViews())) {
        if (view != this && view->conversationFile() == path)
            return;
    }
    loadHistory(path);
}

// Joins the start of the first message and the current time with "_". A first line "Fix: a bug"
// gives "Fix__a_bug" before the time: the colon and both spaces turn into "_". For an empty
// conversation the name is the time alone.
QString ChatRootView::getSuggestedFileName() const
{
    QStringList pieces;
    const QList<ChatModel::Message> history = m_chatModel->getChatHistory();
    if (!history.isEmpty()) {
        const QString &content = history.constFirst().content;
        // For a text of one line indexOf gives -1, and left() then returns the whole text.
        const QString firstLine = content.left(content.indexOf(QLatin1Char('\n'))).simplified();
        // Character by character: each character outside the safe set (an emoji is one, of two
        // code units) becomes one "_".
        QString piece;
        // The limit of 30 is in UTF-16 units, so the piece has at most 30 characters, and fewer if
        // the text holds emoji. The conversion to QChar loses nothing, as allowed characters are
        // ASCII.
        for (const char32_t c : firstUnits(firstLine, 30).toUcs4())
            piece += allowedInName(c) ? QChar(c) : QLatin1Char('_');
        pieces.append(piece);
    }
    pieces.append(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
    return pieces.join(QLatin1Char('_'));
}

// Gives the startup project's chat folder, or a common one under the user's resource folder when
// no project is open, and creates it if it is missing. An empty result means it could not be
// created: autosave then gives up, while the file dialogs open without a starting folder.
QString ChatRootView::getChatsHistoryDir() const
{
    QString path;
    if (ProjectExplorer::Project *project = ProjectExplorer::ProjectManager::startupProject()) {
        Settings::ProjectSettings projectSettings(project);
        path = projectSettings.chatHistoryPath().toString();
    } else {
        path = QStringLiteral("%1/tesselo/chat_history")
                   .arg(Core::ICore::userResourcePath().toString());
    }

    // mkpath also creates the missing parent folders, which a first use may need.
    if (!QDir(path).exists() && !QDir().mkpath(path)) {
        Logger::instance().log(QStringLiteral("Failed to create directory: %1").arg(path), true);
        return {};
    }
    return path;
}

QString ChatRootView::getAutosaveFilePath() const
{
    // Once a conversation has a file, that file is used whatever its folder; the search for a free
    // name and the folder check below apply to new names only.
    if (!m_recentFilePath.isEmpty())
        return m_recentFilePath;
    const QString directory = getChatsHistoryDir();
    if (directory.isEmpty())
        return {};

    // A name taken by another conversation (one whose first line was the same, autosaved in
    // the same minute) is not this one's to overwrite.
    const QDir dir(directory);
    const QString baseName = getSuggestedFileName();
    QString path = dir.filePath(baseName + QStringLiteral(".json"));
    // If "x.json" exists, "x-2.json" is tried, then "x-3.json", until a name is free. The chained
    // arg() calls work because baseName contains no percent sign: getSuggestedFileName replaces it
    // with "_".
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = dir.filePath(QStringLiteral("%1-%2.json").arg(baseName).arg(number));
    if (!liesIn(path, directory)) {
        Logger::instance().log(
            QStringLiteral("Refused to autosave outside the chat history folder: %1").arg(path),
            true);
        return {};
    }
    return path;
}

void ChatRootView::showSaveDialog()
{
    const QString directory = getChatsHistoryDir();
    QFileDialog *dialog
        = makeFileDialog(this, tr("Save Chat History"), directory, [this](const QString &path) {
              // Runs when the dialog is accepted, after showSaveDialog has returned, since open()
              // does not wait. From then on the chosen file is the conversation's own.
              saveHistory(path);
          });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Added when the user types a name without an ending, so the file is found again by the
    // dialogs' "*.json" filter.
    dialog->setDefaultSuffix(QStringLiteral("json"));
    if (!directory.isEmpty())
        dialog->selectFile(getSuggestedFileName() + QStringLiteral(".json"));
    dialog->open();
}

void ChatRootView::showLoadDialog()
{
    QFileDialog *dialog = makeFileDialog(this,
                                         tr("Load Chat History"),
                                         getChatsHistoryDir(),
                                         [this](const QString &path) { loadHistory(path); });
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Allows one existing file to be picked, which fits the handler, as it passes on just the
    // first selected path.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

} // namespace Tesselo::Chat
