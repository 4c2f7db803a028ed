/*
 * Builds a plug-in that the manager's test expects to be refused for depending on "debugger",
 * which the host lacks.
 */
#include "../testpluginbase.h"

class UnknownDependencyPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "unknowndependency.json")

public:
    UnknownDependencyPlugin()
        : TestPluginBase("unknowndependency")
    {}
};

static const LibraryLoadMarker marker("unknowndependency");

#include "unknowndependency.moc"
