#pragma once

#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "support/testmodelserver.h"

namespace TestSupport {

// Code completion asks the test model server through Ollama's API with a fill-in-the-middle
// template that leaves the prompt to the server, and completion is on where no project says
// otherwise.
inline void completeWith(const TestModelServer &server)
{
    auto &general = Tesselo::Settings::generalSettings();
    general.ccProvider.setValue(QStringLiteral("Ollama"));
    general.ccTemplate.setValue(QStringLiteral("Ollama Auto FIM"));
    general.ccUrl.setValue(server.baseUrl());
    general.enableTesselo.setValue(true);
}

// Completion switched off in the project's own settings and stored, as its panel does.
inline void switchCompletionOff(ProjectExplorer::Project *project)
{
    Tesselo::Settings::ProjectSettings settings(project);
    settings.setUseGlobalSettings(false);
    settings.enableTesselo.setValue(false);
    settings.save(project);
}

} // namespace TestSupport
