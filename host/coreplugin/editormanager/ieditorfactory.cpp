/*
 * Keeps the list of existing factories, which add and remove themselves, and picks one for a MIME
 * type by walking that list backwards.
 */
#include <coreplugin/editormanager/ieditorfactory.h>

namespace Core {

// Made on first use, so static factories can register whatever the order of static initialisation.
static QList<IEditorFactory *> &factories()
{
    static QList<IEditorFactory *> list;
    return list;
}

IEditorFactory::IEditorFactory()
{
    factories().append(this);
}

IEditorFactory::~IEditorFactory()
{
    factories().removeOne(this);
}

const QList<IEditorFactory *> IEditorFactory::allEditorFactories()
{
    return factories();
}

IEditorFactory *IEditorFactory::editorFactoryForMimeType(const QMimeType &mimeType)
{
    if (!mimeType.isValid())
        return nullptr;
    const QList<IEditorFactory *> &list = factories();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        for (const QString &name : (*it)->mimeTypes()) {
            // inherits() accepts ancestors as well and the first hit wins, so a newer text/plain
            // factory beats an older one for text/x-c++src.
            if (mimeType.inherits(name))
                return *it;
        }
    }
    return nullptr;
}

IEditor *IEditorFactory::createEditor() const
{
    return m_creator ? m_creator() : nullptr;
}

} // namespace Core
