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

#include "wrongiid.moc"
