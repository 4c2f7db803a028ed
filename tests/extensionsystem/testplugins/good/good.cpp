/*
 * Builds a plug-in that adds nothing to the shared base, for tests of normal behaviour.
 */
#include "../testpluginbase.h"

class GoodPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "good.json")

public:
    GoodPlugin()
        : TestPluginBase("good")
    {}
};

static const LibraryLoadMarker marker("good");

#include "good.moc"
