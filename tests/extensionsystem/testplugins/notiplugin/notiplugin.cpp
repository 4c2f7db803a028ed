#include <QObject>

// Has the host's interface id but is no IPlugin.
class NotIPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "notiplugin.json")
};

#include "notiplugin.moc"
