/*
 * Builds a plug-in that the manager's test expects to be refused for needing "core" 15.0.10 from a
 * 15.0.0 host.
 */
#include "../testpluginbase.h"

class NewerDependencyPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "newerdependency.json")

public:
    NewerDependencyPlugin()
        : TestPluginBase("newerdependency")
    {}
};

static const LibraryLoadMarker marker("newerdependency");

#include "newerdependency.moc"
