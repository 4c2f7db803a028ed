#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tesselo::Cli {

// What the tool was asked to do: the command, its arguments and every option. Options may come
// before or after the command; each command takes the global options and its own.
struct Invocation
{
    QString command; // "doctor", "models", "complete", "chat" or "help"; empty: none given
    QStringList arguments;

    // Global.
    std::optional<QString> settingsPath;
    bool json = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    int timeoutSeconds = 0; // 0: the command's own bound; else from 1 s to 24 h
    // Set in memory for this run, never written back.
    std::optional<QString> provider;
    std::optional<QString> url;
    std::optional<QString> model;
    std::optional<QString> promptTemplate;

    // Of one command or another.
    bool completion = false;     // doctor
    bool chat = false;           // doctor, models
    bool showRequest = false;    // complete, chat
    std::optional<QString> file; // chat

    // An invocation that cannot run: what was wrong, in one line. Empty when it can.
    QString error;

    static constexpr int maxTimeoutSeconds = 24 * 60 * 60;

    static Invocation parse(const QStringList &arguments);

    // The bound --timeout sets, in milliseconds, or defaultMs when it was not given. The range
    // of --timeout keeps it well inside an int.
    int timeoutMs(int defaultMs) const;

    static QStringList commands();
    // The whole help, or one command's; empty for a command that does not exist.
    static QString helpText(const QString &command = {});
};

// How the tool ends.
namespace ExitCode {
constexpr int success = 0;
constexpr int failure = 1;       // a check failed, the server failed, the file or position is wrong
constexpr int usage = 2;         // an unknown command or option, a missing or malformed argument
constexpr int interrupted = 130; // Ctrl+C
} // namespace ExitCode

} // namespace Tesselo::Cli
