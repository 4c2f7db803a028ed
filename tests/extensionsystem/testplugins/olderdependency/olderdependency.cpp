/*
 * Builds a plug-in that the manager's test expects to load, since a newer host satisfies an older
 * dependency version.
 */
#include "../testpluginbase.h"

class OlderDependencyPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "olderdependency.json")

public:
    OlderDependencyPlugin()
        : TestPluginBase("olderdependency")
    {}
};

static const LibraryLoadMarker marker("olderdependency");

#include "olderdependency.moc"
