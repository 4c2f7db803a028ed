#include "chatrootview.h"

#include "chatserializer.h"
#include "clientinterface.h"

#include "llmcore/logger.h"
#include "settings/chatassistantsettings.h"
#include "settings/projectsettings.h"

#include <coreplugin/icore.h>
#include <projectexplorer/projectmanager.h>
#include <utils/theme/theme.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Tesselo::Chat {

namespace {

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
    QObject::connect(view, &QObject::destroyed, dialog, &QObject::deleteLater);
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
{
    // The history keeps to the chat settings' token limit, as it is and as it changes.
    const Utils::IntegerAspect &threshold = Settings::chatAssistantSettings().caTokensThreshold;
    m_chatModel->setTokensThreshold(int(threshold()));
    connect(&threshold, &Utils::BaseAspect::changed, m_chatModel, [this, &threshold] {
        m_chatModel->setTokensThreshold(int(threshold()));
    });
    connect(&Settings::chatAssistantSettings().caSharingCurrentFile,
            &Utils::BaseAspect::changed,
            this,
            &ChatRootView::isSharingCurrentFileChanged);
    connect(m_clientInterface,
            &ClientInterface::messageReceivedCompletely,
            this,
            &ChatRootView::autosave);
    connect(m_chatModel, &ChatModel::modelReseted, this, [this] { m_recentFilePath.clear(); });
    connect(
        m_clientInterface, &ClientInterface::errorOccurred, this, &ChatRootView::setStatusMessage);
    generateColors();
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
    const float lightness = l < 0.5f ? l * lightnessFactor : l / lightnessFactor;
    const auto unit = [](float value) {
        return std::clamp(value, 0.0f, 1.0f);
    };
    return QColor::fromHslF(unit(hue), unit(saturation), unit(lightness), unit(a));
}

ChatRootView::GeneratedColors ChatRootView::colorsFor(const QColor &background)
{
    struct Rule
    {
        float hueOffset, saturationFactor, lightnessFactor;
    };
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

bool ChatRootView::isSharingCurrentFile() const
{
    return Settings::chatAssistantSettings().caSharingCurrentFile();
}

void ChatRootView::sendMessage(const QString &message, bool sharingCurrentFile)
{
    dismissStatus();
    m_clientInterface->sendMessage(message, sharingCurrentFile);
}

void ChatRootView::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ChatRootView::cancelRequest()
{
    m_clientInterface->cancelRequest();
}

void ChatRootView::reportHistoryFailure(const QString &message)
{
    Logger::instance().log(message, true);
    setStatusMessage(message);
}

void ChatRootView::saveHistory(const QString &filePath)
{
    const SerializationResult result = ChatSerializer::saveToFile(m_chatModel, filePath);
    if (!result)
        reportHistoryFailure(QStringLiteral("Failed to save chat history: %1").arg(result.error()));
}

void ChatRootView::loadHistory(const QString &filePath)
{
    const SerializationResult result = ChatSerializer::loadFromFile(m_chatModel, filePath);
    if (!result) {
        reportHistoryFailure(QStringLiteral("Failed to load chat history: %1").arg(result.error()));
        return;
    }
    // After the load's clear, which forgot the previous file.
    m_recentFilePath = filePath;
}

void ChatRootView::autosave()
{
    if (m_chatModel->rowCount() == 0 || !Settings::chatAssistantSettings().caAutosave())
        return;
    const QString path = getAutosaveFilePath();
    if (path.isEmpty())
        return;
    // The next reply tries the same file again.
    if (const SerializationResult result = ChatSerializer::saveToFile(m_chatModel, path); !result)
        reportHistoryFailure(QStringLiteral("Failed to save chat history: %1").arg(result.error()));
    m_recentFilePath = path;
}

QString ChatRootView::getSuggestedFileName() const
{
    QStringList pieces;
    const QList<ChatModel::Message> history = m_chatModel->getChatHistory();
    if (!history.isEmpty()) {
        static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]"));
        const QString &content = history.constFirst().content;
        QString firstLine = content.left(content.indexOf(QLatin1Char('\n'))).simplified().left(30);
        pieces.append(firstLine.replace(unsafe, QStringLiteral("_")));
    }
    pieces.append(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
    return pieces.join(QLatin1Char('_'));
}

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

    if (!QDir(path).exists() && !QDir().mkpath(path)) {
        Logger::instance().log(QStringLiteral("Failed to create directory: %1").arg(path), true);
        return {};
    }
    return path;
}

QString ChatRootView::getAutosaveFilePath() const
{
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
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = dir.filePath(QStringLiteral("%1-%2.json").arg(baseName).arg(number));
    return path;
}

void ChatRootView::showSaveDialog()
{
    const QString directory = getChatsHistoryDir();
    QFileDialog *dialog
        = makeFileDialog(this, tr("Save Chat History"), directory, [this](const QString &path) {
              saveHistory(path);
          });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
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
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

} // namespace Tesselo::Chat
