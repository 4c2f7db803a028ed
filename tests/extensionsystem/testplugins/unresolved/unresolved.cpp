/*
 * Builds a library with an unresolvable symbol, which the manager's test expects to fail at
 * loading.
 */
#include "../testpluginbase.h"

// Defined nowhere: the dynamic linker cannot load this library.
extern int tesseloTestUndefinedVariable;

class UnresolvedPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "unresolved.json")

public:
    UnresolvedPlugin()
        : TestPluginBase("unresolved")
    {
        // This read is what puts the undefined symbol into the library; the declaration alone
        // would not.
        m_value = tesseloTestUndefinedVariable;
    }

private:
    int m_value = 0;
};

static const LibraryLoadMarker marker("unresolved");

#include "unresolved.moc"
