/*
 * Finds the chat view once per session and makes chat surfaces from it. All functions share one
 * state: setFolder and setCheckSetupHandler fill in their parts, and the first factory call does
 * the search and keeps its result, a failure and its text included. The folder must therefore be
 * set before the first factory or createChat call; a later change has no effect on the search.
 * createChat turns a failure into a label instead of a null widget.
 */
#include "chatviewlibrary.h"

#include "llmcore/logger.h"
#include "llmcore/tesselotr.h"

#include <QDir>
#include <QLabel>
#include <QPluginLoader>

namespace Tesselo::Chat::ChatViewLibrary {

namespace {

struct State
{
    QString folder;
    // Kept loaded for the rest of the session: the widgets it made live on after the first.
    QPluginLoader loader;
    ChatViewFactory *factory = nullptr;
    bool tried = false;
    QString error;
    std::function<void()> checkSetupHandler;
};

State &state()
{
    // Built on first use, so no loader exists before something here is called.
    static State instance;
    return instance;
}

ChatViewFactory *linkedFactory()
{
    const QObjectList instances = QPluginLoader::staticInstances();
    for (QObject *instance : instances) {
        if (auto factory = qobject_cast<ChatViewFactory *>(instance))
            return factory;
    }
    return nullptr;
}

} // namespace

void setFolder(const QString &folder)
{
    state().folder = folder;
}

QString folder()
{
    return state().folder;
}

ChatViewFactory *factory(QString *error)
{
    State &s = state();
    if (!s.tried) {
        // Set before the search, so a failed load is neither retried nor logged again.
        s.tried = true;
        s.factory = linkedFactory();
        if (!s.factory) {
            // A base name is enough: on Linux, for example, the loader finds libTesseloChatView.so
            // for it.
            const QString path = QDir(s.folder).filePath(QLatin1String(fileBaseName));
            s.loader.setFileName(path);
            QObject *instance = s.loader.instance();
            s.factory = qobject_cast<ChatViewFactory *>(instance);
            // The file found, or the name looked for where there is none.
            const QString file = s.loader.fileName().isEmpty() ? path : s.loader.fileName();
            // No instance means loading failed and the loader knows why; an instance that fails
            // the cast is a plug-in with another interface.
            if (!instance) {
                s.error = Tr::tr("The chat view library %1 could not be loaded: %2")
                              .arg(QDir::toNativeSeparators(file), s.loader.errorString());
            } else if (!s.factory) {
                s.error = Tr::tr("The library %1 is not Tesselo's chat view.")
                              .arg(QDir::toNativeSeparators(file));
            }
            if (!s.error.isEmpty())
                Logger::instance().reportError(s.error);
        }
    }
    // Written on every call, so success clears the caller's old text.
    if (error)
        *error = s.error;
    return s.factory;
}

QWidget *createChat(const QString &surface)
{
    QString error;
    if (ChatViewFactory *chatView = factory(&error))
        return chatView->createChat(surface);
    auto label = new QLabel(Tr::tr("The chat cannot be shown. %1").arg(error));
    label->setObjectName(QStringLiteral("chatViewError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void setCheckSetupHandler(const std::function<void()> &handler)
{
    state().checkSetupHandler = handler;
}

void checkSetup()
{
    // Calling an empty std::function would throw.
    if (state().checkSetupHandler)
        state().checkSetupHandler();
}

} // namespace Tesselo::Chat::ChatViewLibrary
