/*
 * Turns the command line into an Invocation and holds the help texts. parse() reads all options
 * with one QCommandLineParser, whichever command they belong to, then checks in turn the timeout,
 * the command, the options against commandOptions() and the arguments; the first mistake goes into
 * error, and nothing is printed here. helpText() picks a text by command name and fills in the
 * registered providers, so these must be registered before the general help is asked for. Command
 * names appear in commands(), commandOptions(), helpText() and the checks of parse(), which must
 * agree.
 */
#include "invocation.h"

#include "llmcore/providersmanager.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMap>

namespace Tesselo::Cli {

namespace {

// The %PROVIDERS% line is replaced by helpText() with the wrapped --provider line. The texts are
// written by hand and the parser's options carry no descriptions, so a new option has to be added
// both here and in parse(). The range of --timeout repeats maxTimeoutSeconds, and the exit
// statuses repeat ExitCode.
const char globalHelp[] = R"(Usage: tesselo-cli [options] COMMAND [arguments]

Tesselo's setup check, model list, code completion and chat from a terminal, on the settings
and keys tesselo-host uses. When nothing happens in the editor, start with "tesselo-cli doctor".

Commands:
  doctor [--completion|--chat]   check the setup, one line per check
  models [--chat]                list the models the completion (or chat) server has
  complete FILE:LINE:COLUMN      complete code in FILE at that place, as the editor would
  chat MESSAGE [--file FILE]     ask the chat model, printing the reply as it arrives
  help [COMMAND]                 this text, or the help of one command

Options (before or after the command):
  --settings-path DIR   the settings folder (default: $TESSELO_HOST_SETTINGS_PATH, else
                        tesselo-host in the user's config folder)
%PROVIDERS%
  --url URL             use this server URL for this run
  --model NAME          use this model for this run
  --template NAME       use this prompt template for this run
  --json                print one JSON document instead of lines for people (a failure
                        is still said in one line on standard error)
  --timeout SECONDS     the longest wait for the server, 1 to 86400 (see each command's help)
  --verbose             also print Tesselo's log lines on standard error
  -h, --help            print help (with a command: that command's help)
  --version             print the version

The --provider, --url, --model and --template settings are changed in memory only, never
saved: for code completion (complete, models, doctor --completion), for chat (chat,
models --chat, doctor --chat), or for both (doctor). API keys come from the credential store,
as the Provider Settings page keeps them.

While it waits for a server on a terminal, tesselo-cli shows the time waited and the bytes
received on standard error. Ctrl+C cancels the running request and ends with status 130.

Exit status: 0 done (every check passed); 1 a check or the request failed, or the file or
position does not exist; 2 the command line was wrong; 130 cancelled with Ctrl+C.
)";

const char doctorHelp[] = R"(Usage: tesselo-cli doctor [--completion|--chat] [options]

Checks the setup, one line per check as it finishes: PASS, FAIL (with what to do) or SKIP
(a check that needs an earlier one to pass), then the title of the check and what was found.
The checks: the settings file, the credential store, and for code completion and chat each:
the provider, the URL, the server answering, the model installed, the template suiting the
server and model, the API key where the provider needs one (never printed), and a small probe
request that gives the time to the first byte, the total time and the tokens per second.

  --completion   only the code completion checks (with the settings and key store ones)
  --chat         only the chat checks (with the settings and key store ones)
  --json         print {"ok": true|false, "checks": [{"name", "title", "status", "detail",
                 ...}]} once every check has finished; status is "pass", "fail" or "skip"
  --timeout S    the bound on each network step (the probe has a longer one of its own)

Exit status: 0 when no check failed, 1 otherwise; 130 cancelled with Ctrl+C.
)";

const char modelsHelp[] = R"(Usage: tesselo-cli models [--chat] [options]

Lists the models the code completion server (with --chat: the chat server) has, as its own
list says, one name a line. With --json: {"provider": ..., "url": ..., "models": [...]}.

  --chat        the chat assistant's server instead of code completion's
  --timeout S   the bound on the whole listing (default 10)

Exit status: 0 with the list; 1 when the server cannot be reached, does not answer in time,
answers with an error, or lists no models (the message says which).
)";

// The default of 120 seconds repeats CompleteCommand::defaultTimeoutMs, so the two have to change
// together.
const char completeHelp[]
    = R"(Usage: tesselo-cli complete FILE:LINE:COLUMN [--show-request] [options]

Runs Tesselo's code completion on FILE with the cursor at LINE and COLUMN, counted from 1 as
editors show them (COLUMN counts characters; one past the end of the line is its end), and
prints the suggestion as the editor would insert it, followed by a line break. The request
is made as in the editor: the code before and after the cursor as the completion settings
say, the template, the provider's parameters and its request.

  --show-request   first print the request as sent: "POST URL", the headers the plug-in set
                   (API keys masked: "Authorization: Bearer ****", "x-api-key: ****"), an
                   empty line and the body; then an empty line and the suggestion
  --json           print the completion server's protocol reply (with --show-request:
                   {"request": {...}, "reply": {...}})
  --timeout S      the bound on the whole request (default 120); a server that sends nothing
                   for 60 s fails sooner

Exit status: 0 with a suggestion; 1 when the file, line or column does not exist, or the
request fails or brings an empty suggestion (the message says why); 130 cancelled.
)";

// The advice on "--" holds because the parser takes what follows it as plain arguments: chat -- -x
// gives the message "-x" instead of failing on an unknown option.
const char chatHelp[] = R"(Usage: tesselo-cli chat MESSAGE [--file FILE] [--show-request] [options]

Sends MESSAGE to the chat assistant's model as a new chat and prints the reply as it arrives
(flushed piece by piece, into a pipe as well). Words after the command make up the message;
put "--" before a message that starts with "-".

  --file FILE      share FILE with the model as the current file, as the chat's "share
                   current file" does
  --show-request   first print the request as sent (API keys masked), then an empty line
  --json           print {"reply": "..."} once the reply is complete, instead of streaming
  --timeout S      the bound on the whole reply (default 300); a server that sends nothing
                   for 60 s fails sooner

Exit status: 0 with a complete reply; 1 when the request fails or the reply is empty;
130 cancelled with Ctrl+C (the text received so far stays printed).
)";

const char helpHelp[] = R"(Usage: tesselo-cli help [COMMAND]

Prints the help of tesselo-cli, or of one command: doctor, models, complete or chat.
)";

// The commands' own options, by command.
const QMap<QString, QStringList> &commandOptions()
{
    // Global options are absent, since parse() never looks them up here. An option listed here
    // must also be in the loop of parse() that compares them, or it is never refused for other
    // commands. Names are without dashes, as isSet() wants them. The map is built on the first
    // call and kept.
    static const QMap<QString, QStringList> options{
        {QStringLiteral("doctor"), {QStringLiteral("completion"), QStringLiteral("chat")}},
        {QStringLiteral("models"), {QStringLiteral("chat")}},
        {QStringLiteral("complete"), {QStringLiteral("show-request")}},
        {QStringLiteral("chat"), {QStringLiteral("show-request"), QStringLiteral("file")}},
        {QStringLiteral("help"), {}},
    };
    return options;
}

} // namespace

QStringList Invocation::commands()
{
    // The names parse() accepts, both as a command and after help; help itself is one of them, so
    // "help help" works.
    return {QStringLiteral("doctor"),
            QStringLiteral("models"),
            QStringLiteral("complete"),
            QStringLiteral("chat"),
            QStringLiteral("help")};
}

namespace {

// The --provider line of the help, naming the registered providers, wrapped as the rest is.
QString providerOptionHelp()
{
    QStringList names = LLMCore::ProvidersManager::instance()->providersNames();
    // The last name is split off to be joined with "or": A, B and C become "A, B or C", and a
    // single name stands alone.
    QString list = names.isEmpty() ? QStringLiteral("(none registered)") : names.takeLast();
    if (!names.isEmpty())
        list = names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + list;
    // 24 spaces bring the following lines under the column where the option descriptions begin.
    const QString indent(24, QLatin1Char(' '));
    constexpr qsizetype width = 93;
    QString text = QStringLiteral("  --provider NAME       use this provider for this run:");
    // Index in text where the current line begins, so text.size() - lineStart is the length of
    // that line.
    qsizetype lineStart = 0;
    for (const QString &word : list.split(QLatin1Char(' '))) {
        // The 1 is the space before the word. The first line starts out 55 long, so a word of 37
        // characters still fits (55 + 1 + 37 = 93) and one of 38 moves to the next line. A
        // provider name with a space in it may be split between two lines.
        if (text.size() - lineStart + 1 + word.size() > width) {
            text += QLatin1Char('\n') + indent;
            // The line begins right after the line break, so the indent counts towards its width.
            lineStart = text.size() - indent.size();
            text += word;
        } else {
            text += QLatin1Char(' ') + word;
        }
    }
    return text;
}

} // namespace

QString Invocation::helpText(const QString &command)
{
    // An empty command means the general help, the only text with a placeholder to fill.
    if (command.isEmpty())
        return QString::fromUtf8(globalHelp)
            .replace(QStringLiteral("%PROVIDERS%"), providerOptionHelp());
    if (command == QLatin1String("doctor"))
        return QString::fromUtf8(doctorHelp);
    if (command == QLatin1String("models"))
        return QString::fromUtf8(modelsHelp);
    if (command == QLatin1String("complete"))
        return QString::fromUtf8(completeHelp);
    if (command == QLatin1String("chat"))
        return QString::fromUtf8(chatHelp);
    if (command == QLatin1String("help"))
        return QString::fromUtf8(helpHelp);
    return {};
}

int Invocation::timeoutMs(int defaultMs) const
{
    // Zero stands for "not given". The largest value, 86400 s, gives 86,400,000 ms, against an int
    // limit of 2,147,483,647.
    return timeoutSeconds > 0 ? timeoutSeconds * 1000 : defaultMs;
}

// The list must start with the program's name, as argv does: QCommandLineParser skips the first
// entry. Callers have to look at error before the rest, because fields read before a mistake was
// found stay filled in. With --help or --version the command and its arguments are returned
// unchecked.
Invocation Invocation::parse(const QStringList &arguments)
{
    Invocation invocation;

    QCommandLineParser parser;
    // Lets "-chat" mean "--chat"; by default Qt would read it as the short options c, h, a and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    const QCommandLineOption settingsPath(
        QStringLiteral("settings-path"), {}, QStringLiteral("dir"));
    const QCommandLineOption json(QStringLiteral("json"), {});
    const QCommandLineOption verbose(QStringLiteral("verbose"), {});
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("seconds"));
    const QCommandLineOption provider(QStringLiteral("provider"), {}, QStringLiteral("name"));
    const QCommandLineOption url(QStringLiteral("url"), {}, QStringLiteral("url"));
    const QCommandLineOption model(QStringLiteral("model"), {}, QStringLiteral("name"));
    const QCommandLineOption promptTemplate(QStringLiteral("template"), {}, QStringLiteral("name"));
    const QCommandLineOption completion(QStringLiteral("completion"), {});
    const QCommandLineOption chat(QStringLiteral("chat"), {});
    const QCommandLineOption showRequest(QStringLiteral("show-request"), {});
    const QCommandLineOption file(QStringLiteral("file"), {}, QStringLiteral("file"));
    // The options of all commands are added, so the parser itself accepts, say, --file with
    // doctor; the loop further down refuses it.
    parser.addOptions({help,
                       version,
                       settingsPath,
                       json,
                       verbose,
                       timeout,
                       provider,
                       url,
                       model,
                       promptTemplate,
                       completion,
                       chat,
                       showRequest,
                       file});

    // parse() reports an unknown option or a missing value through errorText(), whereas process()
    // would print the message and end the program itself. It also needs no application object,
    // which matters because main() calls this before creating one.
    if (!parser.parse(arguments)) {
        invocation.error = parser.errorText();
        return invocation;
    }

    invocation.help = parser.isSet(help);
    invocation.version = parser.isSet(version);
    invocation.json = parser.isSet(json);
    invocation.verbose = parser.isSet(verbose);
    invocation.completion = parser.isSet(completion);
    invocation.chat = parser.isSet(chat);
    invocation.showRequest = parser.isSet(showRequest);
    // Keeps "not given" apart from "given as empty": --url "" yields an empty string, not nullopt.
    // These options all take a value, so one that is set has at least one for constLast() to
    // return.
    const auto optional = [&parser](const QCommandLineOption &option) -> std::optional<QString> {
        if (!parser.isSet(option))
            return std::nullopt;
        // Given twice, the last one counts, as a later word on a command line usually does.
        return parser.values(option).constLast();
    };
    invocation.settingsPath = optional(settingsPath);
    invocation.provider = optional(provider);
    invocation.url = optional(url);
    invocation.model = optional(model);
    invocation.promptTemplate = optional(promptTemplate);
    invocation.file = optional(file);

    if (const std::optional<QString> seconds = optional(timeout)) {
        bool ok = false;
        // toInt() clears ok for text such as "1.5" or "10s"; of the numbers, 1 and 86400 are the
        // first and last accepted.
        const int value = seconds->toInt(&ok);
        if (!ok || value < 1 || value > maxTimeoutSeconds) {
            invocation.error = QStringLiteral("--timeout needs a whole number of seconds from 1 "
                                              "to %1 (24 h), not \"%2\"")
                                   .arg(maxTimeoutSeconds)
                                   .arg(*seconds);
            return invocation;
        }
        invocation.timeoutSeconds = value;
    }

    QStringList positional = parser.positionalArguments();
    // The first word that is neither an option nor an option's value is the command, wherever it
    // stands: "--json models --chat" gives models with no arguments.
    if (!positional.isEmpty())
        invocation.command = positional.takeFirst();
    invocation.arguments = positional;

    // Asking for help or the version comes before the checks below, so "complete --help" is not
    // refused for its missing place.
    if (invocation.help || invocation.version)
        return invocation;
    if (invocation.command.isEmpty()) {
        invocation.error = QStringLiteral("no command given (doctor, models, complete or chat; "
                                          "see tesselo-cli --help)");
        return invocation;
    }
    if (!commands().contains(invocation.command)) {
        invocation.error = QStringLiteral("unknown command \"%1\" (doctor, models, complete or "
                                          "chat; see tesselo-cli --help)")
                               .arg(invocation.command);
        return invocation;
    }

    // An option of another command is a mistake worth saying, not something to ignore.
    const QStringList own = commandOptions().value(invocation.command);
    // The options that belong to particular commands. help has none, so "help --chat" ends here
    // with an error. Only the first mismatch is reported.
    for (const QString &name : {QStringLiteral("completion"),
                                QStringLiteral("chat"),
                                QStringLiteral("show-request"),
                                QStringLiteral("file")}) {
        if (parser.isSet(name) && !own.contains(name)) {
            invocation.error = QStringLiteral("--%1 is not an option of %2 (see tesselo-cli "
                                              "help %2)")
                                   .arg(name, invocation.command);
            return invocation;
        }
    }

    const qsizetype count = invocation.arguments.size();
    const QString &command = invocation.command;
    // Call it only with count > 0, as constFirst() needs an argument to quote. Both texts go in
    // with one arg() call, so a "%1" typed by the user is kept as it is.
    const auto tooMany = [&invocation, &command] {
        invocation.error = QStringLiteral("%1 takes no argument \"%2\" (see tesselo-cli help %1)")
                               .arg(command, invocation.arguments.constFirst());
    };
    // One chain, so at most one error is set. doctor and models take no argument, help takes none
    // or one known command, complete exactly one, and chat any number that makes up some text. The
    // form of FILE:LINE:COLUMN is not looked at here.
    if ((command == QLatin1String("doctor") || command == QLatin1String("models")) && count > 0) {
        tooMany();
    } else if (command == QLatin1String("help") && count > 1) {
        invocation.error = QStringLiteral("help takes one command at most");
    } else if (command == QLatin1String("help") && count == 1
               && !commands().contains(invocation.arguments.constFirst())) {
        invocation.error = QStringLiteral("no command \"%1\" to help with (doctor, models, "
                                          "complete or chat)")
                               .arg(invocation.arguments.constFirst());
    } else if (command == QLatin1String("complete") && count != 1) {
        invocation.error = count == 0
                               ? QStringLiteral("complete needs FILE:LINE:COLUMN (see "
                                                "tesselo-cli help complete)")
                               : QStringLiteral("complete takes one FILE:LINE:COLUMN, not %1 "
                                                "arguments")
                                     .arg(count);
    } else if (command == QLatin1String("chat")
               && invocation.arguments.join(QLatin1Char(' ')).trimmed().isEmpty()) {
        // The words are joined before the test, so blank arguments count as no message, just as a
        // bare "chat" does.
        invocation.error = QStringLiteral("chat needs a MESSAGE (see tesselo-cli help chat)");
    }
    return invocation;
}

} // namespace Tesselo::Cli
