/*
 * Builds a plug-in whose initialisation announces itself, sets an error text and returns false, so
 * that the manager's test can look for that text in the refusal.
 */
#include "../testpluginbase.h"

class FailingInitPlugin : public TestPluginBase
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "failinginit.json")

public:
    FailingInitPlugin()
        : TestPluginBase("failinginit")
    {}

    using TestPluginBase::initialize;
    bool initialize(const QStringList &arguments, QString *errorString) override
    {
        Q_UNUSED(arguments)
        announce("initialize");
        *errorString = "the test says no";
        return false;
    }
};

static const LibraryLoadMarker marker("failinginit");

#include "failinginit.moc"
