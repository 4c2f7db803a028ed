// tesselo-cli: Tesselo's setup check, model list, code completion and chat from a terminal, on
// the settings and keys tesselo-host uses.

#include "chatcommand.h"
#include "completecommand.h"
#include "doctorcommand.h"
#include "invocation.h"
#include "modelscommand.h"
#include "overrides.h"
#include "terminal.h"
#include "toollog.h"

#include "providers/providers.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <extensionsystem/pluginmanager.h>

#include <QApplication>

#include <memory>

using namespace Tesselo::Cli;

namespace {

int runCommand(const Invocation &invocation)
{
    using Side = Overrides::Side;
    QList<Side> sides;
    if (invocation.command == QLatin1String("complete")
        || (invocation.command == QLatin1String("models") && !invocation.chat)
        || (invocation.command == QLatin1String("doctor") && invocation.completion)) {
        sides = {Side::Completion};
    } else if (invocation.command == QLatin1String("chat")
               || invocation.command == QLatin1String("models")
               || invocation.command == QLatin1String("doctor")) {
        sides = {Side::Chat};
    }
    // doctor with both targets, or neither named, changes both sides.
    if (invocation.command == QLatin1String("doctor") && invocation.completion == invocation.chat)
        sides = {Side::Completion, Side::Chat};

    if (const auto applied = Overrides::apply(invocation, sides); !applied) {
        Terminal::error(applied.error());
        return ExitCode::usage;
    }

    if (invocation.command == QLatin1String("doctor"))
        return DoctorCommand::run(invocation);
    if (invocation.command == QLatin1String("models"))
        return ModelsCommand::run(invocation);
    if (invocation.command == QLatin1String("complete"))
        return CompleteCommand::run(invocation);
    return ChatCommand::run(invocation);
}

} // namespace

int main(int argc, char *argv[])
{
    // The editors' documents and the settings need an application object with widgets (but for
    // completion), not a display: the tool runs on servers and in pipes.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Before the help, which names them; registering reads no setting.
    Tesselo::Providers::registerProviders();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Invocation invocation = Invocation::parse(arguments);
    // Completion reads the file's text, with no document, and shows nothing: it starts no
    // graphical application, which would load a platform and its fonts first.
    const bool widgets = invocation.command != QLatin1String("complete");
    const std::unique_ptr<QCoreApplication> app
        = widgets ? std::make_unique<QApplication>(argc, argv)
                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesselo-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tesselo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSELO_VERSION));

    if (!invocation.error.isEmpty()) {
        Terminal::error(invocation.error);
        return ExitCode::usage;
    }
    if (invocation.version) {
        Terminal::out(QStringLiteral("tesselo-cli %1 (platform %2)\n")
                          .arg(QCoreApplication::applicationVersion(),
                               ExtensionSystem::PluginManager::hostVersion()));
        return ExitCode::success;
    }
    if (invocation.help || invocation.command == QLatin1String("help")) {
        const QString command = invocation.command == QLatin1String("help")
                                    ? invocation.arguments.value(0)
                                    : invocation.command;
        Terminal::out(Invocation::helpText(command));
        return ExitCode::success;
    }

    Interrupts::instance().install();
    // Before anything reads a setting: the settings are read where the host reads them.
    if (invocation.settingsPath)
        Core::Host::setSettingsPath(*invocation.settingsPath);
    ToolLog::instance().install(invocation.verbose);
    Tesselo::Templates::registerTemplates();

    const int exitCode = runCommand(invocation);
    // Editors hold widgets, which must go before the application object.
    if (widgets)
        Core::EditorManager::closeAllDocuments(false);
    return exitCode;
}
