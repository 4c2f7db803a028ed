/*
 * Checks, one after another, whether the applied settings can bring a code completion or a chat
 * answer, and gives each check a verdict with advice. SetupCheck keeps the results and owns one
 * Run, whose report() records a verdict and then starts the next step, so a step that did not
 * report would stall the run. Findings travel between steps in a Target: the provider and URL
 * verdicts decide whether the server is asked, its model list feeds the model check, and the probe
 * goes out only after the server passed and nothing failed. Server, credential store and probe
 * waits are bounded by timers.
 */
#include "setupcheck.h"

#include "modelnames.h"

#include "llmcore/llmconfig.h"
#include "llmcore/prompttemplate.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "llmcore/replylimits.h"
#include "llmcore/requestbuilder.h"
#include "llmcore/requesthandler.h"
#include "llmcore/tesselotr.h"
#include "providers/modellistrequest.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/generalsettings.h"
#include "settings/providersettings.h"
#include "settings/requestsettings.h"

#include <coreplugin/icore.h>
#include <utils/expected.h>

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace Tesselo::Diagnostics {

using Status = CheckResult::Status;

// Skip leaves the switch and meets the return below it, so a value outside the three still gives a
// word. toJson() writes these words as each check's "status".
QString statusName(CheckResult::Status status)
{
    switch (status) {
    case Status::Pass:
        return QStringLiteral("pass");
    case Status::Fail:
        return QStringLiteral("fail");
    case Status::Skip:
        break;
    }
    return QStringLiteral("skip");
}

namespace {

// The probe waits for a model that may have to be loaded first: this many step bounds.
constexpr int probeBoundFactor = 6;

// Zero takes the plural: 0 gives "0 models", 1 gives "1 model".
QString modelCount(qsizetype count)
{
    return count == 1 ? Tr::tr("1 model") : Tr::tr("%1 models").arg(count);
}

// An empty text still shows as a pair of quotes, so a message about an unset name does not have a
// hole in it.
QString quoted(const QString &text)
{
    return QStringLiteral("\"%1\"").arg(text);
}

// Below one second the exact milliseconds are shown, from there on seconds with one decimal: 999
// gives "999 ms", 1000 gives "1.0 s", 1540 gives "1.5 s".
QString duration(qint64 ms)
{
    if (ms < 1000)
        return Tr::tr("%1 ms").arg(ms);
    return Tr::tr("%1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

// Meant for time limits, which are shown unrounded: 5000 gives "5 s", while 2500 is no whole
// number of seconds and stays "2500 ms".
QString wholeSeconds(int ms)
{
    if (ms % 1000 == 0)
        return Tr::tr("%1 s").arg(ms / 1000);
    return Tr::tr("%1 ms").arg(ms);
}

// A text a server or the network stack gave, on one short line.
QString oneLine(const QString &text, qsizetype maxChars = 300)
{
    // Line breaks and runs of blanks become single spaces before the length is measured, so the
    // limit counts the characters that are really shown.
    QString line = text.simplified();
    // The three dots count towards the limit: with maxChars 60, a text of 75 characters keeps its
    // first 57 and ends up 60 long.
    if (line.size() > maxChars)
        line = line.left(maxChars - 3) + QStringLiteral("...");
    return line;
}

// The key the provider of that name takes, as its description tells: where it is kept, its
// field's label on the Provider Settings page, and whether requests can go without one.
using KeyNeed = LLMCore::ProviderDescription::Key;

// Gives nothing both for an unknown provider and for one that takes no key. A caller that must
// tell the two apart looks at the provider first, as checkKey() does.
std::optional<KeyNeed> keyNeedOf(const QString &providerName)
{
    const LLMCore::Provider *provider
        = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
    return provider ? provider->description().key : std::nullopt;
}

// The listing GET of the providers that can list their models: the providers' own requests and
// reply readers, sent here without waiting.
struct Listing
{
    QNetworkRequest request;
    // Turns the JSON object of the reply into model names. It holds a reference to the provider
    // that made the request, so request and reader belong together.
    std::function<QStringList(const QJsonObject &)> models;
};

// No value means the provider cannot list its models. checkServer() then asks the plain base URL
// instead, and checkModel() skips its lookup.
std::optional<Listing> listingOf(const LLMCore::Provider &provider, const QString &baseUrl)
{
    if (!provider.supportsModelListing())
        return std::nullopt;
    // The registry owns the provider for as long as the process runs.
    return Listing{provider.modelListRequest(baseUrl), [&provider](const QJsonObject &reply) {
                       return provider.modelsFromList(reply);
                   }};
}

// What the template's type means at the provider: the endpoint a completion goes to, and the
// rules for a template and a model that do not belong together. They are few on purpose, each
// a mistake that makes completion silently useless:
//  1. A fill-in-the-middle template needs a provider with an endpoint of its own for it; a
//     provider whose completions go to its chat endpoint would hand the raw prompt to a chat.
//  2. A template that writes a model family's special tokens itself ("Qwen FIM", ...) suits a
//     base model of that family: a model whose name says instruct or chat, or names another
//     family, does not know them as such. Templates that leave the format to the server
//     ("Ollama Auto FIM") and the custom template are not judged by the model name.
//  3. A chat template needs a model that follows chat messages: a model whose name says it is
//     a base model continues text instead.
// Whatever the rules let pass must still be a request the provider accepts (its own check).
struct TemplateFamily
{
    // Compared whole and with its case against the template set, so an entry works only with the
    // exact registered name. The family, in contrast, is searched for anywhere in the model name
    // and in any case.
    QLatin1String templateName;
    QLatin1String family; // as it appears in model names
};

// A template missing here is not judged by the model's name when it is a fill-in-the-middle one. A
// new entry works in two directions: its template is checked against the other families, and the
// other templates then refuse models that carry its family name.
constexpr TemplateFamily templateFamilies[] = {
    {QLatin1String("CodeLlama FIM"), QLatin1String("codellama")},
    {QLatin1String("StarCoder2 FIM"), QLatin1String("starcoder")},
    {QLatin1String("DeepSeekCoder FIM"), QLatin1String("deepseek")},
    {QLatin1String("Qwen FIM"), QLatin1String("qwen")},
};

// Here fim picks the kind of request, completion or chat, and not the type of the template
// returned: a provider may well suggest a chat template for completion. The qualified call is
// needed because the unqualified name would find this overload first and hide the public function.
QString suggestedTemplate(const QString &providerName, bool fim)
{
    return Diagnostics::suggestedTemplate(
        providerName, fim ? LLMCore::RequestType::CodeCompletion : LLMCore::RequestType::Chat);
}

// One kind of request the doctor checks: code completion or chat, with its settings as they are
// applied now.
struct Target
{
    QString prefix;      // machine names: "completion", "chat"
    QString title;       // "Code completion", "Chat"
    QString settingsBox; // where its settings are: "Tesselo > General > Code Completion"
    LLMCore::RequestType requestType = LLMCore::RequestType::CodeCompletion;
    QString providerName;
    QString model;
    QString templateName;
    QString url;

    // Found while checking.
    LLMCore::Provider *provider = nullptr;
    // Null when the template manager knows no template of that name for this kind of request;
    // checkTemplate() turns that into a failure.
    LLMCore::PromptTemplate *promptTemplate = nullptr;
    // Filled by the report() overload that takes a Target. Later steps read it to decide whether
    // they can run, so a new check that others depend on must report through that overload.
    QHash<QString, Status> statusOf; // by the check's short name ("provider", "url", ...)
    // The first failure sets the reason, so skipped checks name the root cause and not a later
    // effect. Most checks therefore write it only when it is empty. The provider and server checks
    // may assign it outright: the first has no earlier per-target verdict, and the second runs
    // only after provider and URL passed.
    QString skipReason;              // why the probe cannot run, once a check failed
    bool serverAnswered = false;     // at the network level, whatever the status
    // Unset and empty differ: unset means no list was obtained, and the model is not looked up; a
    // list that is set but empty means the server has no models, which makes the model check fail.
    std::optional<QStringList> models;

    bool isChat() const { return requestType == LLMCore::RequestType::Chat; }
    // False as well when no template was found, so callers that must tell a chat template from a
    // missing one test the pointer too.
    bool isFim() const
    {
        return promptTemplate && promptTemplate->type() == LLMCore::TemplateType::Fim;
    }
    // A completion with a chat template goes to the chat endpoint, not to the completion endpoint.
    // With no template found, a completion counts as going to the completion endpoint. Without a
    // provider the result is empty, which checkUrl() can take: its test for a doubled segment then
    // matches nothing.
    QString endpoint() const
    {
        if (!provider)
            return {};
        return isChat() || (promptTemplate && !isFim()) ? provider->chatEndpoint()
                                                        : provider->completionEndpoint();
    }
};

// The names are copied once, when a Run is built, so a change of the settings during the run does
// not make later checks judge another provider or model than the earlier ones. The prefix becomes
// the first half of the result names, as in "completion.server".
Target completionTarget()
{
    const auto &general = Settings::generalSettings();
    Target target;
    target.prefix = QStringLiteral("completion");
    target.title = Tr::tr("Code completion");
    target.settingsBox = Tr::tr("Tesselo > General > Code Completion");
    target.requestType = LLMCore::RequestType::CodeCompletion;
    target.providerName = general.ccProvider.expandedValue();
    target.model = general.ccModel.expandedValue();
    target.templateName = general.ccTemplate.expandedValue();
    target.url = general.ccUrl.expandedValue();
    return target;
}

// Works like completionTarget() on the chat assistant's own settings. Chat and completion can thus
// differ in provider, model, template and URL, and are judged separately.
Target chatTarget()
{
    const auto &general = Settings::generalSettings();
    Target target;
    target.prefix = QStringLiteral("chat");
    target.title = Tr::tr("Chat");
    target.settingsBox = Tr::tr("Tesselo > General > Chat Assistant");
    target.requestType = LLMCore::RequestType::Chat;
    target.providerName = general.caProvider.expandedValue();
    target.model = general.caModel.expandedValue();
    target.templateName = general.caTemplate.expandedValue();
    target.url = general.caUrl.expandedValue();
    return target;
}

// The request the target's settings make for the probe's input, built by the builder the
// completion server and the chat client use: the probe sends what they would send. The names
// are those the checks looked at, read from the same settings when the run began.
LLMCore::LLMConfig probeConfig(const Target &target)
{
    // Both branches start from the complete request settings as they stand at the call and then
    // overwrite the four names with the target's. checkTemplate() and sendProbe() each call this,
    // so the other settings are read anew for the probe.
    if (target.isChat()) {
        LLMCore::ChatRequestSettings settings = Settings::chatRequestSettings();
        settings.providerName = target.providerName;
        settings.templateName = target.templateName;
        settings.model = target.model;
        settings.url = target.url;
        const QString message = SetupCheck::probeChatMessage();
        // The same message goes in twice: as the message asked and as the single user entry of the
        // conversation.
        return LLMCore::RequestBuilder::chatRequest(
                   settings, message, {{LLMCore::MessageRole::User, message}}, QString())
            .config;
    }
    LLMCore::CompletionRequestSettings settings = Settings::completionRequestSettings();
    settings.providerName = target.providerName;
    settings.templateName = target.templateName;
    settings.model = target.model;
    settings.url = target.url;
    return LLMCore::RequestBuilder::completionRequest(settings,
                                                      SetupCheck::probeCompletionContext())
        .config;
}

// The probe's timing; the first byte is -1 until it came.
struct ProbeFigures
{
    // A negative value means that no start of a reply was noticed. It goes into the JSON as it is,
    // so a reader of the report must take -1 as unknown and not as a time.
    qint64 firstByteMs = -1;
    qint64 totalMs = 0;
    int tokens = 0;
    double tokensPerSecond = 0.0;

    QJsonObject toJson() const
    {
        return {{QLatin1String("firstByteMs"), firstByteMs},
                {QLatin1String("totalMs"), totalMs},
                {QLatin1String("tokens"), tokens},
                {QLatin1String("tokensPerSecond"), tokensPerSecond}};
    }
};

// What the probe's request came to: the model's answer and its timing, or why there is none.
struct ProbeReply
{
    // May be empty. A model that answers with nothing still counts as a success, and checkProbe()
    // words that case on its own.
    QString text;
    ProbeFigures figures;
};
using ProbeResult = Utils::expected_str<ProbeReply>;

// What a finished listing or server GET came to.
struct FetchOutcome
{
    bool answered = false; // an HTTP reply came, whatever its status
    bool timedOut = false; // no complete reply within the step's bound
    bool tooLarge = false; // a body past the model list's bound
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    // Independent of `answered`: a server that replies with an error status has answered and still
    // leaves a reason here. serverAnswered() uses the pair to tell a server that is absent from
    // one that refuses.
    QString reason; // empty when it succeeded
    QByteArray body;
    qint64 elapsedMs = 0;
};

} // namespace

// An unknown provider and one that names no template for that kind of request both end at "Basic
// Chat", so messages built from this always have a name to offer.
QString suggestedTemplate(const QString &providerName, LLMCore::RequestType type)
{
    // The first of those the provider's description names for that kind of request.
    const LLMCore::Provider *provider
        = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
    const QStringList suited = !provider ? QStringList()
                               : type == LLMCore::RequestType::CodeCompletion
                                   ? provider->description().completionTemplates
                                   : provider->description().chatTemplates;
    return suited.value(0, QStringLiteral("Basic Chat"));
}

// Tells whether a template could work with a provider by building the probe's request for the pair
// and asking the provider to validate it. Nothing is sent. The plain rules come first: a
// fill-in-the-middle template is refused for chat, and for a provider without support for such
// prompts, before any request is built.
bool templateSuits(LLMCore::Provider &provider,
                   LLMCore::PromptTemplate &promptTemplate,
                   LLMCore::RequestType type)
{
    const bool fim = promptTemplate.type() == LLMCore::TemplateType::Fim;
    if (fim && (type == LLMCore::RequestType::Chat || !provider.description().fillInTheMiddle))
        return false;
    Target target;
    target.requestType = type;
    target.provider = &provider;
    target.promptTemplate = &promptTemplate;
    target.providerName = provider.name();
    // A fixed name, so the answer depends on the template and the provider and not on the model
    // set at the moment.
    target.model = QStringLiteral("model");
    target.url = provider.url();
    target.templateName = promptTemplate.name();
    const LLMCore::LLMConfig config = probeConfig(target);
    // The provider returns its objections as a list; an empty list means that it accepts the
    // request.
    return provider.validateRequest(config.providerRequest, promptTemplate.type()).isEmpty();
}

// False for an unknown provider, for one that takes no key and for one whose key is optional. Only
// a key that requests cannot do without counts.
bool providerNeedsKey(const QString &providerName)
{
    const std::optional<KeyNeed> need = keyNeedOf(providerName);
    return need && need->required;
}

// One run of the checks. Each step reports exactly one result; the next step starts when it has.
// After cancel() or a restart the run is stopped: nothing it still hears of is reported, and it
// is deleted from the event loop.
class SetupCheck::Run : public QObject
{
public:
    // Fixes the order and number of steps. With both targets there are 17: two general ones, eight
    // for completion and seven for chat, which has no switch to check. The targets are complete
    // before the loop starts and must not be added to or removed afterwards, because steps that
    // wait for a reply hold a reference to their Target.
    Run(SetupCheck *owner, Targets targets, int timeoutMs)
        : m_owner(owner)
        , m_timeoutMs(timeoutMs)
        , m_manager(new QNetworkAccessManager(this))
    {
        m_steps.append([this] { checkSettingsFile(); });
        m_steps.append([this] { checkCredentialStore(); });
        if (targets != Targets::ChatOnly)
            m_targets.append(completionTarget());
        if (targets != Targets::CompletionOnly)
            m_targets.append(chatTarget());
        for (qsizetype i = 0; i < m_targets.size(); ++i) {
            if (!m_targets[i].isChat())
                m_steps.append([this, i] { checkSwitchedOn(m_targets[i]); });
            // The order within a target matters: the provider supplies the endpoint for the URL
            // check, both decide whether the server is asked, the server's list is what the model
            // check searches, and the probe comes last because it depends on all the others'
            // verdicts.
            m_steps.append([this, i] { checkProvider(m_targets[i]); });
            m_steps.append([this, i] { checkUrl(m_targets[i]); });
            m_steps.append([this, i] { checkServer(m_targets[i]); });
            m_steps.append([this, i] { checkModel(m_targets[i]); });
            m_steps.append([this, i] { checkTemplate(m_targets[i]); });
            m_steps.append([this, i] { checkKey(m_targets[i]); });
            m_steps.append([this, i] { checkProbe(m_targets[i]); });
        }
    }

    // The timer is bound to this run, so a run that is deleted before the event loop turns does
    // not start at all.
    void begin()
    {
        // The caller hears of the first result after start() has returned.
        QTimer::singleShot(0, this, [this] { next(); });
    }

    // May be called repeatedly; only the first call acts. It ends what is still on the network but
    // emits nothing itself, so a stopped run does not lead to finished().
    void stop()
    {
        if (m_stopped)
            return;
        // Set before abort(), which makes the reply emit finished() during the call. The handler
        // in fetch() sees the flag and returns without handing its outcome to a step.
        m_stopped = true;
        if (m_reply)
            m_reply->abort();
        if (m_probeHandler) {
            // Disconnected before the request is cancelled, so whatever the handler still signals
            // about its end does not reach this run. An empty id means that no probe is under way.
            m_probeHandler->disconnect(this);
            if (!m_probeId.isEmpty())
                m_probeHandler->cancelRequest(m_probeId);
        }
    }

    bool isActive() const { return !m_stopped && !m_done; }
    // Whether a receiver of the owner's signals is running now, called from this run.
    bool isEmitting() const { return m_emitting > 0; }

private:
    // Steps that report at once call this again through report(), so several of them run nested
    // within one call. The stack unwinds only when a step waits for an answer or the list is at
    // its end.
    void next()
    {
        if (m_stopped)
            return;
        if (m_stepIndex >= m_steps.size()) {
            // Set before the signal, so a receiver of finished() already sees isRunning() as false
            // and can start a new run from there.
            m_done = true;
            // A receiver may bring about this run's deletion while the signal is being handled;
            // the counter is touched afterwards only if the object still exists.
            const QPointer<Run> self(this);
            ++m_emitting;
            emit m_owner->finished(m_owner->allPassed());
            if (self)
                --m_emitting;
            return;
        }
        // The index moves on before the step is called. A step that reports immediately comes back
        // to next() from inside step(), and with the old index it would be started again without
        // end.
        const auto step = m_steps.at(m_stepIndex++);
        step();
    }

    void report(const QString &name,
                const QString &title,
                Status status,
                const QString &detail,
                const QJsonObject &figures = {})
    {
        // The one gate for late answers: a wait that ends after stop() may still get here, and its
        // result is dropped and no further step begins.
        if (m_stopped)
            return;
        const CheckResult result{name, title, status, detail, figures};
        // Appended before the signal, so a receiver that calls results() or allPassed() finds this
        // check already included.
        m_owner->m_results.append(result);
        // A receiver that runs an event loop of its own may see this run deleted there.
        const QPointer<Run> self(this);
        // While this is above zero, cancel() leaves the deletion to the event loop, since this
        // very function is still on the stack and goes on after the signal.
        ++m_emitting;
        emit m_owner->checkFinished(result);
        if (!self)
            return;
        --m_emitting;
        // A receiver may have cancelled or restarted the run; this object then lives until the
        // event loop deletes it, and goes no further.
        next();
    }

    void report(Target &target,
                const QString &check,
                const QString &title,
                Status status,
                const QString &detail,
                const QJsonObject &figures = {})
    {
        // The verdict must be stored before the call below, because that call may run the
        // following steps before it returns. Stored later, the URL's verdict, for instance, would
        // not be there yet when checkServer() looks for it. The name passed on is built like
        // "completion.url", the title like "Code completion: URL well-formed".
        target.statusOf.insert(check, status);
        report(target.prefix + QLatin1Char('.') + check,
               Tr::tr("%1: %2").arg(target.title, title),
               status,
               detail,
               figures);
    }

    // --- Settings file -------------------------------------------------------------------------

    void checkSettingsFile()
    {
        const QString title = Tr::tr("Settings file readable and writable");
        const QFileInfo info(Core::ICore::settings()->fileName());
        const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
        // A missing file is no failure, since the defaults then apply. The reading tests are
        // passed over in that case, but the writing test below still runs, because the folder must
        // be able to take the file later.
        if (info.exists()) {
            QFile file(info.absoluteFilePath());
            // A folder at this path exists but is no file. The test for that comes first, so
            // open() is not tried on it, and the message says "not a file" in place of an error
            // text that was never set.
            if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
                report(QStringLiteral("settings-file"),
                       title,
                       Status::Fail,
                       Tr::tr("%1 cannot be read (%2): Tesselo runs with its defaults. Make the "
                              "file readable, or move it away to start afresh.")
                           .arg(path, info.isFile() ? file.errorString() : Tr::tr("not a file")));
                return;
            }
            file.close();
            // The file can be opened and the settings object may still have met an error with it,
            // such as contents it could not parse. Its own status therefore counts as well.
            switch (Core::ICore::settings()->status()) {
            case QSettings::NoError:
                break;
            case QSettings::AccessError:
                report(QStringLiteral("settings-file"),
                       title,
                       Status::Fail,
                       Tr::tr("%1 cannot be read or written: check its permissions.").arg(path));
                return;
            case QSettings::FormatError:
                report(QStringLiteral("settings-file"),
                       title,
                       Status::Fail,
                       Tr::tr("%1 is not a valid settings file: Tesselo runs with its defaults. "
                              "Move it away to start afresh.")
                           .arg(path));
                return;
            }
        }
        // An empty reason means writable. The test comes after the reading checks, so an
        // unreadable file is reported as such and the run still gets one result for this step.
        if (const QString why = unwritableReason(info); !why.isEmpty()) {
            report(QStringLiteral("settings-file"),
                   title,
                   Status::Fail,
                   Tr::tr("%1 cannot be written: changes will be lost at exit (%2). Make its "
                          "folder writable, or use another settings folder (--settings-path).")
                       .arg(path, why));
            return;
        }
        report(QStringLiteral("settings-file"),
               title,
               Status::Pass,
               info.exists() ? Tr::tr("Read %1; it can be written.").arg(path)
                             : Tr::tr("No settings file at %1 yet: Tesselo uses its defaults. The "
                                      "file is written when settings are applied.")
                                   .arg(path));
    }

    // Why the settings store could not write its file, or nothing. The store writes a new file
    // beside the old one and puts it in its place, so the folder must take a new file with
    // something in it; opening one is not enough (a full disk or a size limit fails the write).
    static QString unwritableReason(const QFileInfo &settingsFile)
    {
        const QString folder = settingsFile.absolutePath();
        // This creates the folder, with its parents, when it is missing, so the check can leave an
        // empty folder behind. A folder that exists already counts as success.
        if (!QDir().mkpath(folder))
            return Tr::tr("its folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        if (settingsFile.exists() && !Core::ICore::settings()->isWritable())
            return Tr::tr("the file is read-only");
        // The row of X is replaced by random characters, which keeps the name clear of existing
        // files. The temporary file is removed again when `probe` goes out of scope, on the early
        // returns too.
        QTemporaryFile probe(folder + QStringLiteral("/.tesselo-write-check-XXXXXX"));
        if (!probe.open())
            return probe.errorString();
        const QByteArray line(512, '#');
        // write() may only fill Qt's buffer and report all 512 bytes as taken. flush() hands them
        // to the system, and a full disk can show up there.
        if (probe.write(line) != line.size() || !probe.flush())
            return probe.errorString();
        return {};
    }

    // --- Credential store ----------------------------------------------------------------------

    // A read of an entry nobody writes: "not found" proves the store answers, without touching a
    // key. Waits are bounded like the network steps.
    void checkCredentialStore()
    {
        auto job = new QKeychain::ReadPasswordJob(Settings::CredentialStore::serviceName());
        // The job deletes itself after it has finished, so nothing here keeps or frees it.
        job->setAutoDelete(true);
        // Without this, a plain-text fallback could answer in place of the desktop's store, and
        // the check would say nothing about the store itself.
        job->setInsecureFallback(false);
        job->setKey(QStringLiteral("Tesselo.setupCheckProbe"));
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        // The job's end and the deadline both come through here. The timer is stopped before the
        // result is passed on, so a job that answered in time is not followed by a timeout verdict
        // for the same step.
        const auto answer = [this, deadline](bool reachable, const QString &reason) {
            deadline->stop();
            deadline->deleteLater();
            credentialStoreAnswered(reachable, reason);
        };
        connect(job, &QKeychain::Job::finished, this, [answer](QKeychain::Job *done) {
            switch (done->error()) {
            case QKeychain::NoError:
            // A missing entry is the expected result: the store was reached, looked and found
            // nothing. Other errors, a locked or absent service among them, count as not
            // reachable.
            case QKeychain::EntryNotFound:
                answer(true, {});
                return;
            default:
                break;
            }
            const QString text = done->errorString();
            // Some errors carry no text; the bare number then stands in the message, so the reason
            // in brackets is not empty.
            answer(false,
                   text.isEmpty() ? Tr::tr("error %1").arg(int(done->error())) : oneLine(text));
        });
        connect(deadline, &QTimer::timeout, job, [answer, job, this] {
            // The job may still answer; it then finds no receiver and deletes itself.
            QObject::disconnect(job, nullptr, this, nullptr);
            answer(false, Tr::tr("no answer within %1").arg(wholeSeconds(m_timeoutMs)));
        });
        deadline->start(m_timeoutMs);
        job->start();
    }

    void credentialStoreAnswered(bool reachable, const QString &reason)
    {
        // Kept for checkKey(), which runs later and adds a note to a missing key when the store
        // could not be read. It is set before report(), which may start the next steps within the
        // call.
        m_credentialStoreReachable = reachable;
        const QString title = Tr::tr("Credential store reachable");
        if (reachable) {
            report(QStringLiteral("credential-store"),
                   title,
                   Status::Pass,
                   Tr::tr("The desktop's credential store answers (API keys are kept there as "
                          "service \"%1\").")
                       .arg(Settings::CredentialStore::serviceName()));
            return;
        }
        // Names each provider once, even if completion and chat both use it. Providers with an
        // optional key are left out, so for them alone an unreachable store gives Skip and not
        // Fail.
        QStringList needing;
        for (const Target &target : std::as_const(m_targets)) {
            if (providerNeedsKey(target.providerName) && !needing.contains(target.providerName))
                needing.append(target.providerName);
        }
        const QString unreachable
            = Tr::tr("The desktop's credential store cannot be reached (%1).").arg(reason);
        if (needing.isEmpty()) {
            report(QStringLiteral("credential-store"),
                   title,
                   Status::Skip,
                   Tr::tr("%1 No provider in use needs an API key, so this does not matter now.")
                       .arg(unreachable));
            return;
        }
        report(QStringLiteral("credential-store"),
               title,
               Status::Fail,
               Tr::tr("%1 %2 needs an API key, which is kept there. Start and unlock a Secret "
                      "Service (for example gnome-keyring) in this desktop session.")
                   .arg(unreachable, needing.join(QStringLiteral(", "))));
    }

    // --- Completion switched on ----------------------------------------------------------------

    // The first thing to rule out when typing brings nothing: Tesselo switched off. Automatic
    // completion switched off is no failure, but it is why nothing comes while typing.
    void checkSwitchedOn(Target &target)
    {
        const QString title = Tr::tr("switched on");
        // Reported apart from the target's own verdicts: the server's checks still run, and
        // tell what switching on would give.
        const QString name = target.prefix + QStringLiteral(".enabled");
        const QString fullTitle = Tr::tr("%1: %2").arg(target.title, title);
        // This failure does not stop the checks that follow, but it does make allPassed() false,
        // even if the probe succeeds later.
        if (!Settings::generalSettings().enableTesselo()) {
            report(name,
                   fullTitle,
                   Status::Fail,
                   Tr::tr("Tesselo is switched off, so no completion is asked for. Tick \"Enable "
                          "Tesselo\" in Tesselo > General."));
            return;
        }
        // Both wordings belong to a pass: with automatic completion off, the shortcut still brings
        // suggestions.
        const QString detail
            = Settings::codeCompletionSettings().ccAutoCompletion()
                  ? Tr::tr("Suggestions are asked for while you type and with Ctrl+Alt+Q (a "
                           "project's own settings may still switch them off there).")
                  : Tr::tr("Automatic completion is off: suggestions come only with Ctrl+Alt+Q. "
                           "Tick \"Enable Auto Complete\" in Tesselo > Code Completion to get them "
                           "while you "
                           "type.");
        report(name, fullTitle, Status::Pass, detail);
    }

    // --- Provider and URL ----------------------------------------------------------------------

    void checkProvider(Target &target)
    {
        const QString title = Tr::tr("provider registered");
        // Stays null for an unknown name. The later steps test the pointer or the "provider"
        // verdict before they use it.
        target.provider
            = LLMCore::ProvidersManager::instance()->getProviderByName(target.providerName);
        // The template is looked up as the request's road looks it up; its own check judges it.
        target.promptTemplate
            = target.isChat() ? LLMCore::PromptTemplateManager::instance()->getChatTemplateByName(
                  target.templateName)
                              : LLMCore::PromptTemplateManager::instance()->getFimTemplateByName(
                                  target.templateName);
        if (target.provider) {
            report(target, QStringLiteral("provider"), title, Status::Pass, target.providerName);
            return;
        }
        const QStringList names = LLMCore::ProvidersManager::instance()->providersNames();
        // This is the first per-target check that can set a reason, so there is no earlier one to
        // keep. The checks skipped later show this text.
        target.skipReason = Tr::tr("no provider is registered under the name set");
        report(target,
               QStringLiteral("provider"),
               title,
               Status::Fail,
               Tr::tr("No provider named %1 is registered. Choose one of %2 with \"Select...\" "
                      "beside \"Provider:\" in %3.")
                   .arg(quoted(target.providerName),
                        names.isEmpty() ? Tr::tr("(none registered)")
                                        : names.join(QStringLiteral(", ")),
                        target.settingsBox));
    }

    void checkUrl(Target &target)
    {
        const QString title = Tr::tr("URL well-formed");
        // Runs even when the provider is unknown, so a user sees both mistakes in one run. The
        // provider's reason is kept in that case, as the earlier cause.
        const auto fail = [&](const QString &detail) {
            if (target.skipReason.isEmpty())
                target.skipReason = Tr::tr("the URL is not usable");
            report(target, QStringLiteral("url"), title, Status::Fail, detail);
        };
        const QString fixWhere = Tr::tr("Correct \"URL:\" in %1.").arg(target.settingsBox);
        if (target.url.trimmed().isEmpty()) {
            fail(Tr::tr("No URL is set. Enter the server's address (a local Ollama server is "
                        "http://localhost:11434) as \"URL:\" in %1.")
                     .arg(target.settingsBox));
            return;
        }
        // Strict mode makes a malformed address invalid, where the tolerant mode would quietly
        // correct some mistakes and judge another text than the one set.
        const QUrl url(target.url, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // The scheme test also catches an address typed without one: "localhost:11434" parses with
        // "localhost" as its scheme and so fails here, with a message that names the two forms
        // allowed.
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || url.host().isEmpty()) {
            fail(Tr::tr("%1 is not an http:// or https:// address with a host name. %2")
                     .arg(quoted(target.url), fixWhere));
            return;
        }
        const QString endpoint = target.endpoint();
        if (target.url.endsWith(QLatin1Char('/'))) {
            fail(Tr::tr("%1 ends with \"/\", so requests would go to %2. Remove the trailing "
                        "\"/\". %3")
                     .arg(quoted(target.url), QString(target.url + endpoint), fixWhere));
            return;
        }
        // A base URL that already holds the start of the endpoint ("/v1", "/api") doubles it.
        const QString lastSegment = url.path().section(QLatin1Char('/'), -1);
        // Field 0 of an endpoint is the empty text before its first slash, so field 1 is the first
        // segment. For "/v1/chat/completions" that is "v1"; a base URL ending in "/v1" has the
        // same last segment and would lead to "/v1/v1/chat/completions". A URL without a path has
        // an empty last segment and passes.
        const QString firstEndpointSegment = endpoint.section(QLatin1Char('/'), 1, 1);
        if (!lastSegment.isEmpty() && lastSegment == firstEndpointSegment) {
            fail(Tr::tr("%1 ends in \"/%2\", and %3 adds %4 itself: requests would go to %5. "
                        "Remove \"/%2\" from the URL. %6")
                     .arg(quoted(target.url),
                          lastSegment,
                          target.providerName,
                          endpoint,
                          QString(target.url + endpoint),
                          fixWhere));
            return;
        }
        report(target, QStringLiteral("url"), title, Status::Pass, target.url);
    }

    // --- Server and model list -----------------------------------------------------------------

    // A GET bounded in time and size. `done` runs once, unless the run stops first.
    void fetch(QNetworkRequest request, std::function<void(const FetchOutcome &)> done)
    {
        // Redirects are followed only within the same scheme, host and port. The request, with any
        // header the provider put on it, is therefore not carried on to another server.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = m_manager->get(request);
        m_reply = reply;
        // Limits what Qt holds unread, so the size check in the readyRead handler gets its turn
        // before a very large reply has piled up in memory.
        reply->setReadBufferSize(256 * 1024);

        struct State
        {
            QByteArray body;
            QString reason;
            bool timedOut = false;
            bool tooLarge = false;
        };
        // Shared, because the handlers run after this function has returned, and the finished
        // handler must see what the others recorded.
        auto state = std::make_shared<State>();
        const auto failWith = [reply, state](const QString &reason) {
            // The reason is stored before abort(), since abort() makes the finished handler run at
            // once and that handler reads it. Only the first reason is kept.
            if (state->reason.isEmpty())
                state->reason = reason;
            reply->abort();
        };
        // A child of the reply: when the reply is deleted, the deadline goes with it and cannot
        // fire for a request that is over.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, [this, state, failWith] {
            state->timedOut = true;
            failWith(Providers::ModelListRequest::timeoutReason(m_timeoutMs));
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply, state, failWith] {
            if (!state->reason.isEmpty())
                return;
            // Tested before the bytes are read, so the collected body does not grow past the
            // limit, whatever length the server announced.
            if (state->body.size() + reply->bytesAvailable()
                > LLMCore::ReplyLimits::maxModelListBytes) {
                state->tooLarge = true;
                failWith(Tr::tr("the reply is larger than %1 bytes")
                             .arg(LLMCore::ReplyLimits::maxModelListBytes));
                return;
            }
            state->body += reply->readAll();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, state, clock, done] {
            reply->deleteLater();
            // Another request may have been noted in the meantime; only the entry for this very
            // reply is cleared.
            if (m_reply == reply)
                m_reply = nullptr;
            if (m_stopped)
                return;
            // Takes in bytes that are still unread when the reply ends. After a timeout or an
            // oversized body the reason is set, and the rest is left alone.
            if (state->reason.isEmpty() && reply->bytesAvailable() > 0
                && state->body.size() + reply->bytesAvailable()
                       <= LLMCore::ReplyLimits::maxModelListBytes) {
                state->body += reply->readAll();
            }
            FetchOutcome outcome;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // The status code exists once the headers have come. If the body then does not end in
            // time, the outcome still counts as unanswered, and the message speaks of a busy or
            // stuck server. Without any HTTP reply the number below becomes 0.
            outcome.answered = status.isValid() && !state->timedOut;
            outcome.timedOut = state->timedOut;
            outcome.tooLarge = state->tooLarge;
            outcome.error = reply->error();
            outcome.httpStatus = status.toInt();
            outcome.reason = state->reason.isEmpty()
                                 ? Providers::ModelListRequest::failureReason(reply, state->body)
                                 : state->reason;
            outcome.body = state->body;
            outcome.elapsedMs = clock.elapsed();
            done(outcome);
        });
        deadline->start(m_timeoutMs);
    }

    // The text is put in front of ", or correct ...", so a provider's hint, like the general one
    // here, has to read as the start of a sentence without a full stop.
    QString startServerHint(const Target &target) const
    {
        const QString hint
            = target.provider ? target.provider->description().startServerHint : QString();
        return hint.isEmpty() ? Tr::tr("Start the server") : hint;
    }

    // Chooses the advice by status. For 401 and 403 it depends on the provider: one that takes a
    // key is answered with the label of its key field, any other with a pointer to the provider
    // and URL settings. probeHint() uses the 401 case for the probe as well.
    QString statusHint(const Target &target, int httpStatus) const
    {
        if (httpStatus == 401 || httpStatus == 403) {
            if (const auto need = keyNeedOf(target.providerName)) {
                return Tr::tr("Check \"%1\" in Tesselo > Provider Settings.").arg(need->label);
            }
            return Tr::tr("The server wants an authorisation that %1 does not send: check the "
                          "provider and the URL in %2.")
                .arg(target.providerName, target.settingsBox);
        }
        if (httpStatus == 404) {
            return Tr::tr(
                       "Check that the URL leads to the %1 server, without an extra path, in %2.")
                .arg(target.providerName, target.settingsBox);
        }
        return Tr::tr("The server's own log may say more.");
    }

    void checkServer(Target &target)
    {
        const QString title = Tr::tr("server answering");
        if (target.statusOf.value(QStringLiteral("provider")) != Status::Pass
            || target.statusOf.value(QStringLiteral("url")) != Status::Pass) {
            report(target,
                   QStringLiteral("server"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1.").arg(target.skipReason));
            return;
        }
        const std::optional<Listing> listing = listingOf(*target.provider, target.url);
        // Providers that cannot list are asked at their base URL: any HTTP answer shows the
        // server is there.
        QNetworkRequest request = listing ? listing->request : QNetworkRequest(QUrl(target.url));
        // The provider's name is part of the key because two providers at one address can build
        // different listing requests, and the outcome of one says nothing certain about the other.
        const QString key = target.providerName + QLatin1Char(' ') + request.url().toString();
        const auto answered = [this, &target, listing, title](const FetchOutcome &outcome) {
            serverAnswered(target, listing, outcome, title);
        };
        // Completion and chat mostly share one server: it is asked once.
        if (const auto known = m_fetched.constFind(key); known != m_fetched.cend()) {
            // The outcome is reused whole, so a failure is not tried a second time, and the
            // elapsed time shown for the second target is that of the first request.
            answered(*known);
            return;
        }
        fetch(request, [this, key, answered](const FetchOutcome &outcome) {
            // Stored before the outcome is used: answered() can run through the remaining steps of
            // this target and reach the next target's server check within the same call, which
            // must already find the entry.
            m_fetched.insert(key, outcome);
            answered(outcome);
        });
    }

    void serverAnswered(Target &target,
                        const std::optional<Listing> &listing,
                        const FetchOutcome &outcome,
                        const QString &title)
    {
        target.serverAnswered = outcome.answered;
        const QString shownUrl = Providers::ModelListRequest::shownUrl(QUrl(target.url));
        const QJsonObject figures{{QLatin1String("elapsedMs"), qint64(outcome.elapsedMs)}};
        const auto fail = [&](const QString &skip, const QString &detail) {
            target.skipReason = skip;
            report(target, QStringLiteral("server"), title, Status::Fail, detail, figures);
        };
        // The cases below go from no contact at all to an unusable list, and the first that fits
        // decides. The order is needed because an oversized reply also has a reason set: it is
        // caught by its own flag before the general error branch could word it as a server error.
        if (!outcome.answered) {
            const QString fix = Tr::tr("%1, or correct \"URL:\" in %2.")
                                    .arg(startServerHint(target), target.settingsBox);
            // A timeout ends in an aborted reply, whose network error does not tell who aborted
            // it. That is why the second case reads the flag and not the error.
            if (outcome.error == QNetworkReply::ConnectionRefusedError) {
                fail(Tr::tr("the server does not answer"),
                     Tr::tr("Nothing answers at %1 (connection refused). %2").arg(shownUrl, fix));
            } else if (outcome.timedOut) {
                fail(Tr::tr("the server does not answer"),
                     Tr::tr("No complete answer from %1 within %2: the server is busy or "
                            "stuck, or something on the way holds the connection. %3")
                         .arg(shownUrl, wholeSeconds(m_timeoutMs), fix));
            } else {
                fail(Tr::tr("the server does not answer"),
                     Tr::tr("%1 cannot be reached (%2). %3").arg(shownUrl, outcome.reason, fix));
            }
            return;
        }
        // Any HTTP status passes here, even a 404: the base URL need not serve a page, and the
        // reply alone shows that something listens there.
        if (!listing) {
            report(target,
                   QStringLiteral("server"),
                   title,
                   Status::Pass,
                   Tr::tr("The server at %1 answers (in %2).")
                       .arg(shownUrl, duration(outcome.elapsedMs)),
                   figures);
            return;
        }
        const QString listUrl = Providers::ModelListRequest::shownUrl(listing->request.url());
        if (outcome.tooLarge) {
            fail(Tr::tr("the server's model list cannot be read"),
                 Tr::tr("%1 sent more than %2 bytes for its model list, more than a model server "
                        "lists. Check that it is the %3 server, and the provider and the URL in "
                        "%4.")
                     .arg(listUrl)
                     .arg(LLMCore::ReplyLimits::maxModelListBytes)
                     .arg(target.providerName, target.settingsBox));
            return;
        }
        if (!outcome.reason.isEmpty()) {
            fail(Tr::tr("the server answered its model list with an error"),
                 Tr::tr("%1 answered %2. %3")
                     .arg(listUrl, outcome.reason, statusHint(target, outcome.httpStatus)));
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(outcome.body);
        // Covers broken or empty JSON as well as a valid reply whose top level is an array, since
        // the provider's reader takes an object.
        if (!document.isObject()) {
            fail(Tr::tr("the server's model list cannot be read"),
                 Tr::tr("%1 answered, but not with a JSON model list. Check that it is the %2 "
                        "server, and the provider and the URL in %3.")
                     .arg(listUrl, target.providerName, target.settingsBox));
            return;
        }
        // Set even if the list comes out empty. The server check passes with "0 models", and
        // checkModel() then fails with its own message.
        target.models = listing->models(document.object());
        report(target,
               QStringLiteral("server"),
               title,
               Status::Pass,
               Tr::tr("The server at %1 answers: %2 listed in %3.")
                   .arg(shownUrl, modelCount(target.models->size()), duration(outcome.elapsedMs)),
               figures);
    }

    void checkModel(Target &target)
    {
        const QString title = Tr::tr("model installed");
        const auto fail = [&](const QString &detail) {
            if (target.skipReason.isEmpty())
                target.skipReason = Tr::tr("the model is not installed");
            report(target, QStringLiteral("model"), title, Status::Fail, detail);
        };
        // Tested before the server's verdict, because a missing name is a mistake of the settings
        // and can be told without any server.
        if (target.model.trimmed().isEmpty()) {
            fail(Tr::tr("No model is set. Enter one as \"Model:\" in %1, or pick one with "
                        "\"Select...\".")
                     .arg(target.settingsBox));
            return;
        }
        if (target.statusOf.value(QStringLiteral("server")) != Status::Pass) {
            report(target,
                   QStringLiteral("model"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1.").arg(target.skipReason));
            return;
        }
        if (!target.models) {
            report(target,
                   QStringLiteral("model"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1 cannot list its models, so %2 is not looked up; the probe "
                          "request tries it.")
                       .arg(target.providerName, quoted(target.model)));
            return;
        }
        const QStringList &models = *target.models;
        if (ModelNames::isInstalled(target.model, models)) {
            report(target,
                   QStringLiteral("model"),
                   title,
                   Status::Pass,
                   Tr::tr("%1 is installed.").arg(quoted(target.model)));
            return;
        }
        // The provider's hint may hold a place marker for the model, which is filled with the name
        // set, so an install command can be shown ready to copy. Without a hint a general sentence
        // is used.
        const QString installHint = target.provider->description().installModelHint;
        const QString install = !installHint.isEmpty()
                                    ? Tr::tr("%1 or choose an installed one with \"Select...\" "
                                             "beside \"Model:\" in %2.")
                                          .arg(installHint.arg(target.model), target.settingsBox)
                                    : Tr::tr("Install or load it on the server, or choose one it "
                                             "has with \"Select...\" beside \"Model:\" in %1.")
                                          .arg(target.settingsBox);
        if (models.isEmpty()) {
            fail(Tr::tr("%1 is not installed: the server lists no models at all. %2")
                     .arg(quoted(target.model), install));
            return;
        }
        // At most three names by the default limit. Two of them give a sentence such as: Did you
        // mean "a" or "b"? If none is close, the question is left out and the install advice
        // follows directly.
        const QStringList near = ModelNames::nearMatches(target.model, models);
        QString detail = Tr::tr("%1 is not among the %2 the server lists.")
                             .arg(quoted(target.model), modelCount(models.size()));
        if (!near.isEmpty()) {
            QStringList shown;
            for (const QString &name : near)
                shown.append(quoted(name));
            detail += QLatin1Char(' ') + Tr::tr("Did you mean %1?").arg(shown.join(Tr::tr(" or ")));
        }
        fail(detail + QLatin1Char(' ') + install);
    }

    // --- Template ------------------------------------------------------------------------------

    void checkTemplate(Target &target)
    {
        const QString title = Tr::tr("template suits the endpoint");
        const auto fail = [&](const QString &detail) {
            if (target.skipReason.isEmpty())
                target.skipReason = Tr::tr("the template does not suit the endpoint");
            report(target, QStringLiteral("template"), title, Status::Fail, detail);
        };
        const QString choose = Tr::tr("Choose one with \"Select...\" beside \"Template:\" in %1.")
                                   .arg(target.settingsBox);
        if (!target.promptTemplate) {
            // Looks the name up among the other kind only to give better advice: a chat set to a
            // fill-in-the-middle template is told so, where "not registered" would mislead. For
            // completion the value stays false.
            const bool isFimTemplate
                = target.isChat()
                  && LLMCore::PromptTemplateManager::instance()->getFimTemplateByName(
                      target.templateName);
            if (isFimTemplate) {
                fail(Tr::tr("%1 is a fill-in-the-middle template; chat needs a chat template "
                            "such as %2. %3")
                         .arg(quoted(target.templateName),
                              quoted(suggestedTemplate(target.providerName, false)),
                              choose));
            } else {
                fail(Tr::tr("No template named %1 is registered. %2")
                         .arg(quoted(target.templateName), choose));
            }
            return;
        }
        // Comes after the template lookup, which needs no provider. An unknown template is
        // therefore a failure even when the provider is unknown too, while the rules below need
        // both.
        if (!target.provider) {
            report(target,
                   QStringLiteral("template"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1.").arg(target.skipReason));
            return;
        }

        const bool fim = target.isFim();
        const QString modelName = quoted(target.model);
        if (fim && !target.provider->description().fillInTheMiddle) {
            fail(Tr::tr("%1 is a fill-in-the-middle template, but %2 has no endpoint for such "
                        "prompts: its completions go to the chat endpoint %3. Use a chat "
                        "template such as %4. %5")
                     .arg(quoted(target.templateName),
                          target.providerName,
                          target.provider->chatEndpoint(),
                          quoted(suggestedTemplate(target.providerName, true)),
                          choose));
            return;
        }
        if (fim) {
            for (const TemplateFamily &entry : templateFamilies) {
                if (target.templateName != entry.templateName)
                    continue;
                if (ModelNames::looksInstruct(target.model)) {
                    fail(Tr::tr("%1 looks like an instruct (chat) model, but %2 writes the raw "
                                "fill-in-the-middle tokens meant for a base model. Use the base "
                                "model, or %3, which leaves the format to the server. %4")
                             .arg(modelName,
                                  quoted(target.templateName),
                                  quoted(suggestedTemplate(target.providerName, true)),
                                  choose));
                    return;
                }
                for (const TemplateFamily &other : templateFamilies) {
                    // Three conditions together: with "Qwen FIM", the model "DeepSeek-Coder" names
                    // a foreign family and not "qwen", so it fails. A name that holds both
                    // "deepseek" and "qwen" passes, as it also names the template's own family,
                    // and so does a name that holds none of the families.
                    if (other.family != entry.family
                        && target.model.contains(other.family, Qt::CaseInsensitive)
                        && !target.model.contains(entry.family, Qt::CaseInsensitive)) {
                        fail(Tr::tr("%1 writes the tokens of %2 models, but %3 is a %4 model. %5")
                                 .arg(quoted(target.templateName),
                                      entry.family,
                                      modelName,
                                      other.family,
                                      choose));
                        return;
                    }
                }
            }
        } else if (ModelNames::looksBase(target.model)) {
            fail(Tr::tr("%1 is a chat template, but %2 looks like a base model, which continues "
                        "text instead of answering messages. Use an instruct model%3. %4")
                     .arg(quoted(target.templateName),
                          modelName,
                          target.isChat()
                              ? QString()
                              : Tr::tr(", or a fill-in-the-middle template such as %1")
                                    .arg(quoted(suggestedTemplate(target.providerName, true))),
                          choose));
            return;
        }

        // What the rules let pass must be a request the provider takes.
        const LLMCore::LLMConfig config = probeConfig(target);
        // Uses the same builder as the probe, so objections such as a field the provider does not
        // take appear here by name, before anything is sent.
        const QStringList errors = target.provider->validateRequest(config.providerRequest,
                                                                    target.promptTemplate->type());
        if (!errors.isEmpty()) {
            fail(Tr::tr("%1 refuses the request %2 makes (%3), so nothing would be sent. %4")
                     .arg(target.providerName,
                          quoted(target.templateName),
                          errors.join(QStringLiteral("; ")),
                          choose));
            return;
        }
        report(target,
               QStringLiteral("template"),
               title,
               Status::Pass,
               Tr::tr("%1 (%2) suits %3 at %4.")
                   .arg(quoted(target.templateName),
                        fim ? Tr::tr("fill-in-the-middle") : Tr::tr("chat"),
                        target.providerName,
                        target.endpoint()));
    }

    // --- Key -----------------------------------------------------------------------------------

    void checkKey(Target &target)
    {
        const QString title = Tr::tr("API key present");
        if (!target.provider) {
            report(target,
                   QStringLiteral("key"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1.").arg(target.skipReason));
            return;
        }
        // The provider is known at this point, so no value can only mean that it takes no key.
        const std::optional<KeyNeed> need = keyNeedOf(target.providerName);
        if (!need) {
            report(target,
                   QStringLiteral("key"),
                   title,
                   Status::Pass,
                   Tr::tr("%1 needs no API key.").arg(target.providerName));
            return;
        }
        // The key as the provider sends it; it is never shown.
        const bool present = !target.provider->apiKey().isEmpty();
        if (present) {
            report(target,
                   QStringLiteral("key"),
                   title,
                   Status::Pass,
                   Tr::tr("\"%1\" is set.").arg(need->label));
            return;
        }
        const QString whereToSet
            = Tr::tr("Enter it as \"%1\" in Tesselo > Provider Settings; it is kept in the "
                     "credential store as \"%2\".")
                  .arg(need->label, need->setting);
        // A missing optional key passes, and the text prepares the user for the 401 that a server
        // with its own key rule would send.
        if (!need->required) {
            report(target,
                   QStringLiteral("key"),
                   title,
                   Status::Pass,
                   Tr::tr("No key is set: requests go without one, which suits a local server. A "
                          "server that wants one answers HTTP 401. %1")
                       .arg(whereToSet));
            return;
        }
        if (target.skipReason.isEmpty())
            target.skipReason = Tr::tr("the API key is missing");
        // Tells a key that was never entered from one that may be stored but could not be read, a
        // case in which entering it again would not help.
        const QString storeNote = m_credentialStoreReachable
                                      ? QString()
                                      : QLatin1Char(' ')
                                            + Tr::tr("The credential store cannot be reached, "
                                                     "so a key entered earlier cannot be read.");
        report(target,
               QStringLiteral("key"),
               title,
               Status::Fail,
               Tr::tr("%1 needs an API key, and none is set. %2%3")
                   .arg(target.providerName, whereToSet, storeNote));
    }

    // --- Probe ---------------------------------------------------------------------------------

    void checkProbe(Target &target)
    {
        const QString title = Tr::tr("probe request");
        // Every check before must have passed (a model list the provider cannot give is no
        // failure); otherwise the probe would only repeat what they said.
        const bool ready = !target.statusOf.values().contains(Status::Fail)
                           && target.statusOf.value(QStringLiteral("server")) == Status::Pass;
        if (!ready) {
            report(target,
                   QStringLiteral("probe"),
                   title,
                   Status::Skip,
                   Tr::tr("Skipped: %1.")
                       .arg(target.skipReason.isEmpty() ? Tr::tr("an earlier check failed")
                                                        : target.skipReason));
            return;
        }
        // The callback may run much later and still uses `target`; the list of targets does not
        // change after the constructor, so the reference holds.
        sendProbe(target, [this, &target, title](const ProbeResult &reply) {
            if (!reply) {
                report(target, QStringLiteral("probe"), title, Status::Fail, reply.error());
                return;
            }
            const ProbeFigures &figures = reply->figures;
            // Cut to 60 characters and put on one line, since it goes into a result line. The
            // figures were taken from the full text before.
            const QString answer = oneLine(reply->text.trimmed(), 60);
            // A very short reply can count as 0 tokens and then reads "about 0 tokens at 0.0
            // tokens/s"; one token gets no rate.
            const QString speed = figures.tokens == 1
                                      ? Tr::tr("about 1 token")
                                      : Tr::tr("about %1 tokens at %2 tokens/s")
                                            .arg(figures.tokens)
                                            .arg(QString::number(figures.tokensPerSecond, 'f', 1));
            QString detail = Tr::tr("Answered in %1 (first byte after %2), %3.")
                                 .arg(duration(figures.totalMs),
                                      figures.firstByteMs >= 0 ? duration(figures.firstByteMs)
                                                               : Tr::tr("an unknown time"),
                                      speed);
            detail += QLatin1Char(' ')
                      + (answer.isEmpty() ? Tr::tr("The model suggested nothing here.")
                                          : Tr::tr("Reply: %1").arg(quoted(answer)));
            report(target, QStringLiteral("probe"), title, Status::Pass, detail, figures.toJson());
        });
    }

    // Sends the request the target's settings make for the probe's input, bounded by the
    // probe's own bound, and hands `done`, once, the model's answer and its timing, or the
    // reason there is none as the verdict says it: how long it took, what the server or the
    // network said (Qt's text names the URL tried) and what to do; or the bound that passed.
    // After stop() it hands over nothing.
    void sendProbe(const Target &target, const std::function<void(const ProbeResult &)> &done)
    {
        // With a step bound of 5000 ms the probe may take 30000 ms, shown as "30 s" if it passes.
        const int bound = m_timeoutMs * probeBoundFactor;
        if (!m_probeHandler)
            m_probeHandler = new LLMCore::RequestHandler(this);
        // One handler serves the probes of both targets. Connections left from an earlier probe
        // are removed first, or its callbacks would hear the signals of this one too.
        m_probeHandler->disconnect(this);
        m_probeHandler->setInactivityTimeout(bound);

        const QString id = QUuid::createUuid().toString();
        m_probeId = id;
        auto clock = std::make_shared<QElapsedTimer>();
        auto firstByteMs = std::make_shared<qint64>(-1);
        auto settled = std::make_shared<bool>(false);
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);

        const auto finish = [this, deadline, settled, done](const ProbeResult &reply) {
            // exchange() sets the flag and returns its old value, so only the first caller goes
            // on. That matters because a completed answer, the request's end and the deadline can
            // all lead here for the same probe.
            if (std::exchange(*settled, true))
                return;
            deadline->stop();
            deadline->deleteLater();
            m_probeHandler->disconnect(this);
            m_probeId.clear();
            // Must stay last. It may run through the next target's steps and send its probe on the
            // same handler before it returns; disconnecting or clearing the id afterwards would
            // cut off that new probe.
            done(reply);
        };
        const auto figuresFor = [clock, firstByteMs](const QString &text) {
            ProbeFigures figures;
            figures.totalMs = clock->elapsed();
            figures.firstByteMs = *firstByteMs;
            // Tokens counted as the chat model estimates them: the reply handling keeps no
            // count the server may have sent.
            figures.tokens = int(text.size() / 4);
            // The rate of generation: from the first byte on, unless the whole reply came at
            // once (a reply that is not streamed).
            qint64 generating = figures.totalMs - std::max<qint64>(figures.firstByteMs, 0);
            // A reply that arrives in one piece has its first byte at its end, which leaves no
            // generating time; the whole duration is used then. An unknown first byte, -1, counts
            // as 0 in the line above, with the same effect.
            if (generating <= 0)
                generating = figures.totalMs;
            // Gives tokens per second with one decimal. A text of 200 characters counts as 50
            // tokens; finished at 3000 ms with the first byte at 600 ms, it took 2400 ms: 50 *
            // 10000 / 2400 is 208.3, rounded to 208, so 20.8. A zero duration gives 0 and avoids
            // the division.
            figures.tokensPerSecond
                = generating > 0 ? std::round(figures.tokens * 10000.0 / double(generating)) / 10.0
                                 : 0.0;
            return figures;
        };

        connect(m_probeHandler,
                &LLMCore::RequestHandler::replyStarted,
                this,
                [id, clock, firstByteMs](const QString &requestId) {
                    // Only the first start of this request's reply is timed; a repeated signal
                    // does not overwrite it.
                    if (requestId == id && *firstByteMs < 0)
                        *firstByteMs = clock->elapsed();
                });
        connect(m_probeHandler,
                &LLMCore::RequestHandler::completionReceived,
                this,
                [id, finish, figuresFor](
                    const QString &text, const QJsonObject &request, bool complete) {
                    // Partial texts are passed over. The id is found in the JSON object that was
                    // handed to sendLLMRequest() together with the configuration.
                    if (complete && request.value(QLatin1String("id")).toString() == id)
                        finish(ProbeReply{text, figuresFor(text)});
                });
        connect(m_probeHandler,
                &LLMCore::RequestHandler::requestFinished,
                this,
                [this, &target, id, finish, clock](
                    const QString &requestId, bool success, const QString &error) {
                    if (requestId != id)
                        return;
                    // A successful end counts here only if no complete text came before it, as
                    // finish() would already be settled. Success at this place therefore means a
                    // reply without an answer.
                    const QString reason
                        = success ? Tr::tr("the reply ended without an answer") : oneLine(error);
                    finish(Utils::make_unexpected(
                        Tr::tr("The request failed after %1: %2. %3")
                            .arg(duration(clock->elapsed()), reason, probeHint(target, reason))));
                });
        connect(deadline, &QTimer::timeout, this, [this, id, finish, bound] {
            // Disconnected before cancelling, so an end signalled by the cancelled request cannot
            // settle the probe first with a less fitting message than the timeout's.
            m_probeHandler->disconnect(this);
            m_probeHandler->cancelRequest(id);
            finish(Utils::make_unexpected(
                Tr::tr("No complete answer within %1: the model is very slow or still "
                       "loading. Try again, or choose a smaller model.")
                    .arg(wholeSeconds(bound))));
        });

        const LLMCore::LLMConfig config = probeConfig(target);
        // The clock starts after the request has been built, so the figures cover sending and
        // answering only. The handlers are connected and the deadline runs before the request goes
        // out, so even an immediate failure is heard.
        clock->start();
        deadline->start(bound);
        m_probeHandler->sendLLMRequest(config, QJsonObject{{QLatin1String("id"), id}});
    }

    // What to do about a failed probe, read from the reason. The network's text names the URL
    // tried, whose port may hold any digits, so the URL is not read.
    QString probeHint(const Target &target, const QString &reason) const
    {
        static const QRegularExpression url(QStringLiteral("\\bhttps?://\\S*"));
        const QString said = QString(reason).remove(url);
        if (said.contains(QLatin1String("401")) || said.contains(QLatin1String("403"))
            || said.contains(QLatin1String("nauthori"), Qt::CaseInsensitive)) {
            return statusHint(target, 401);
        }
        if (said.contains(QLatin1String("not found"), Qt::CaseInsensitive)) {
            return Tr::tr("Check \"Model:\" and \"URL:\" in %1.").arg(target.settingsBox);
        }
        return Tr::tr("With \"Enable Logging\" on (Tesselo > General), the request and the "
                      "server's answer are written to General Messages.");
    }

    SetupCheck *m_owner;
    const int m_timeoutMs;
    QNetworkAccessManager *m_manager;
    // Becomes null by itself when the reply is deleted, so stop() can test it at any time.
    QPointer<QNetworkReply> m_reply;
    LLMCore::RequestHandler *m_probeHandler = nullptr;
    // Empty while no probe is under way; stop() cancels only when it is set.
    QString m_probeId;
    QList<std::function<void()>> m_steps;
    qsizetype m_stepIndex = 0;
    QList<Target> m_targets;
    QHash<QString, FetchOutcome> m_fetched;
    // Written by the second step, before any key check reads it.
    bool m_credentialStoreReachable = true;
    bool m_stopped = false;
    bool m_done = false;
    int m_emitting = 0;
};

LLMCore::ContextData SetupCheck::probeCompletionContext()
{
    // The text before the cursor ends after "return " and the text after it begins with ";", so a
    // fitting answer is one short expression, such as the sum of a and b.
    return {QStringLiteral("int add(int a, int b)\n{\n    return "), QStringLiteral(";\n}\n"), {}};
}

QString SetupCheck::probeChatMessage()
{
    return QStringLiteral("Say hello in a few words.");
}

SetupCheck::SetupCheck(QObject *parent)
    : QObject(parent)
{}

// A run that is deleted later outlives this object for a while. It has been stopped by then, and a
// stopped run does not use its pointer to the owner again.
SetupCheck::~SetupCheck()
{
    cancel();
}

// Takes effect at the next start(): a run builds its list of steps from the value it is given when
// it is created.
void SetupCheck::setTargets(Targets targets)
{
    m_targets = targets;
}

void SetupCheck::setTimeoutMs(int ms)
{
    // Zero and negative values fall back to 5000 ms, so a run does not get a limit that passes at
    // once. A run under way keeps the limit it started with.
    m_timeoutMs = ms > 0 ? ms : 5000;
}

void SetupCheck::start()
{
    // A run still going is stopped first, and its results are cleared below before the new run
    // adds its own. This also holds when a receiver of checkFinished() calls start().
    cancel();
    // The API keys are read from the credential store once, when the provider settings are
    // first built; that bounded wait happens here, never in the middle of the checks.
    Settings::providerSettings();
    m_results.clear();
    m_run.reset(new Run(this, m_targets, m_timeoutMs));
    m_run->begin();
}

// Does nothing without a run. The results gathered so far stay readable, and finished() is not
// emitted for a run that is cancelled midway.
void SetupCheck::cancel()
{
    if (!m_run)
        return;
    // Stopped before it is released, so the replies it aborts find the flag set. Once released,
    // isRunning() is false at once, even if the object itself is deleted later.
    m_run->stop();
    // Cancelled by a receiver of its own report, the run is still on the stack: it goes when
    // the event loop has it.
    Run *run = m_run.release();
    if (run->isEmitting())
        run->deleteLater();
    else
        delete run;
}

// False before the first start, after cancel() and from the moment the last step is done, even
// though the finished run object is kept until the next start or cancel.
bool SetupCheck::isRunning() const
{
    return m_run && m_run->isActive();
}

// During a run this holds the checks reported so far, in the order they ran.
QList<CheckResult> SetupCheck::results() const
{
    return m_results;
}

// Only Fail counts against the whole: skipped checks do not, and with no results at all the answer
// is true. Ask after finished(), or a run that has just begun looks passed.
bool SetupCheck::allPassed() const
{
    for (const CheckResult &result : m_results) {
        if (result.status == Status::Fail)
            return false;
    }
    return true;
}

QJsonObject SetupCheck::toJson() const
{
    QJsonArray checks;
    for (const CheckResult &result : m_results) {
        // The figures come first and the four fixed fields are inserted over them, so a figure
        // with the same key could not replace a check's name or status. They lie flat beside each
        // other: a server check has "elapsedMs" next to "name".
        QJsonObject check = result.figures;
        check.insert(QLatin1String("name"), result.name);
        check.insert(QLatin1String("title"), result.title);
        check.insert(QLatin1String("status"), statusName(result.status));
        check.insert(QLatin1String("detail"), result.detail);
        checks.append(check);
    }
    return {{QLatin1String("ok"), allPassed()}, {QLatin1String("checks"), checks}};
}

} // namespace Tesselo::Diagnostics
