/*
 * Builds an otherwise plain plug-in that the manager's test expects to be refused for its
 * malformed version.
 */
#include "../testpluginbase.h"

class BadVersionPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "badversion.json")

public:
    BadVersionPlugin()
        : TestPluginBase("badversion")
    {}
};

static const LibraryLoadMarker marker("badversion");

#include "badversion.moc"
