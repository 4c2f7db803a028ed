#pragma once

#include <utils/id.h>

#include <QMimeType>
#include <QStringList>

#include <functional>

namespace Core {

class IEditor;

// Makes editors for files of some MIME types. A factory registers itself while it exists; the
// editor manager asks the factories, newest first, for one whose types the file's type is or
// descends from.
class IEditorFactory
{
public:
    using EditorCreator = std::function<IEditor *()>;

    IEditorFactory();
    virtual ~IEditorFactory();
    IEditorFactory(const IEditorFactory &) = delete;
    IEditorFactory &operator=(const IEditorFactory &) = delete;

    static const QList<IEditorFactory *> allEditorFactories();
    // The newest factory for the type, or null.
    static IEditorFactory *editorFactoryForMimeType(const QMimeType &mimeType);

    Utils::Id id() const { return m_id; }
    QString displayName() const { return m_displayName; }
    QStringList mimeTypes() const { return m_mimeTypes; }

    IEditor *createEditor() const;

protected:
    void setId(Utils::Id id) { m_id = id; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    void addMimeType(const QString &mimeType) { m_mimeTypes.append(mimeType); }
    void setEditorCreator(const EditorCreator &creator) { m_creator = creator; }

private:
    Utils::Id m_id;
    QString m_displayName;
    QStringList m_mimeTypes;
    EditorCreator m_creator;
};

} // namespace Core
