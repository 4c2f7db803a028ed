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

#include "good.moc"
