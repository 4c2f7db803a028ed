/*
 * Starts an editor without a widget and deletes its widget with it.
 */
#include <coreplugin/editormanager/ieditor.h>

namespace Core {

IEditor::IEditor() = default;

IEditor::~IEditor()
{
    // Null if a parent widget deleted it first, which makes this harmless.
    delete m_widget;
}

} // namespace Core
