/*
 * Builds a plug-in made for another host's interface id, which the manager's test expects to be
 * refused.
 */
#include "../testpluginbase.h"

class WrongIidPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomeOtherHost" FILE "wrongiid.json")

public:
    WrongIidPlugin()
        : TestPluginBase("wrongiid")
    {}
};

static const LibraryLoadMarker marker("wrongiid");

#include "wrongiid.moc"
