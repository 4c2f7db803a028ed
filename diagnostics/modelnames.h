#pragma once

#include <QString>
#include <QStringList>

namespace Tesselo::Diagnostics::ModelNames {

// Whether `model` is what the server lists: exactly, or as the server resolves a name without
// a tag (Ollama takes "name" for "name:latest").
bool isInstalled(const QString &model, const QStringList &installed);

// The installed names a user most likely meant by `model`, best first, at most `limit`: the
// same name in another case, the same model with another tag, names a few typing mistakes away,
// and names that hold the other.
QStringList nearMatches(const QString &model, const QStringList &installed, int limit = 3);

// What a model's name says of its training, by the words model names use for it ("instruct",
// "chat", "-it"; "base", "code", "text"). A name that says neither is neither.
bool looksInstruct(const QString &model);
bool looksBase(const QString &model);

// The number of single-character insertions, deletions and substitutions that turn a into b.
int editDistance(QStringView a, QStringView b);

} // namespace Tesselo::Diagnostics::ModelNames
