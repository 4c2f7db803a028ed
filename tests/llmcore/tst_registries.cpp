/*
 * Tests the registries that own prompt templates and providers: the order of their name lists,
 * lookups by name, and the deletion of what was registered. The fakes are class templates with a
 * number N, and they count their constructions and destructions in global arrays indexed by N.
 * Since the registries are singletons that live until the process ends, the deletion test starts
 * this executable again in a child role. The child registers and replaces objects, then an exit
 * handler prints the counts and turns them into the exit code that the parent checks.
 */
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace Tesselo::LLMCore;

namespace {

// Plain counters: they must outlive every static destructor, so they have none.
int templatesCreated[8];
int templatesDeleted[8];
int providersCreated[8];
int providersDeleted[8];
// Set by the child before it exits, because the exit handler runs when the registries can no
// longer be asked.
bool replacementKeptInChatMap = false;

// Indexed by N. Entry 4 repeats entry 0, so registering template 4 replaces template 0.
const char *const templateNames[] = {"ChatML", "CodeLlama FIM", "alpha", "Zeta", "ChatML"};
// Entry 5 repeats entry 0 in the same way, which makes provider 5 the replacement for provider 0.
const char *const providerNames[]
    = {"Ollama", "LM Studio", "OpenAI Compatible", "OpenRouter", "Claude", "Ollama"};

// Each N makes a distinct class, so a type alone tells the registry what to create and the
// counters whom to count. N must stay below 5, the number of names, although the counters have
// room for eight.
template<int N, TemplateType Type>
class CountingTemplate : public PromptTemplate
{
public:
    CountingTemplate() { ++templatesCreated[N]; }
    ~CountingTemplate() override { ++templatesDeleted[N]; }
    TemplateType type() const override { return Type; }
    QString name() const override { return QString::fromLatin1(templateNames[N]); }
    QString promptTemplate() const override { return {}; }
    QStringList stopWords() const override { return {}; }
    void prepareRequest(QJsonObject &, const ContextData &) const override {}
    QString description() const override { return {}; }
};

template<int N>
class CountingProvider : public Provider
{
public:
    CountingProvider() { ++providersCreated[N]; }
    ~CountingProvider() override { ++providersDeleted[N]; }
    const ProviderDescription &description() const override
    {
        // The description is returned by reference and so needs storage that outlasts the call.
        // Each N has its own static, built on the first call.
        static const ProviderDescription theDescription = [] {
            ProviderDescription description;
            description.name = QString::fromLatin1(providerNames[N]);
            return description;
        }();
        return theDescription;
    }
    void prepareRequest(QJsonObject &, RequestType) override {}
    bool handleResponse(QNetworkReply *, QString &) override { return false; }
    QStringList validateRequest(const QJsonObject &, TemplateType) override { return {}; }
    QString apiKey() const override { return {}; }
    void prepareNetworkRequest(QNetworkRequest &) const override {}
};

void registerTemplates()
{
    auto *manager = PromptTemplateManager::instance();
    manager->registerTemplate<CountingTemplate<0, TemplateType::Chat>>();
    manager->registerTemplate<CountingTemplate<1, TemplateType::Fim>>();
    manager->registerTemplate<CountingTemplate<2, TemplateType::Chat>>();
    manager->registerTemplate<CountingTemplate<3, TemplateType::Fim>>();
}

void registerProviders()
{
    auto *manager = ProvidersManager::instance();
    manager->registerProvider<CountingProvider<0>>();
    manager->registerProvider<CountingProvider<1>>();
    manager->registerProvider<CountingProvider<2>>();
    manager->registerProvider<CountingProvider<3>>();
    manager->registerProvider<CountingProvider<4>>();
}

// Runs after the registries' destructors, because it was registered before they were built.
void reportDeletions()
{
    bool once = true;
    for (int i = 0; i < 8; ++i) {
        std::printf(
            "template %d: created %d deleted %d\n", i, templatesCreated[i], templatesDeleted[i]);
        std::printf(
            "provider %d: created %d deleted %d\n", i, providersCreated[i], providersDeleted[i]);
        // The counts must be equal: fewer deletions than creations mean a leak, more mean a double
        // deletion. Unused slots hold 0 and 0 and pass.
        once = once && templatesCreated[i] == templatesDeleted[i]
               && providersCreated[i] == providersDeleted[i];
    }
    if (replacementKeptInChatMap)
        std::printf("a template replaced by a FIM one stayed a chat template\n");
    // _exit does not flush stdio buffers, so without this the parent could miss the lines it reads
    // through the pipe.
    std::fflush(stdout);
    // An exit handler has no return value to change the process status with, so the verdict is
    // given by ending the process here: 0 for success, 3 for a failure.
    _exit(once && !replacementKeptInChatMap ? 0 : 3);
}

// A process of its own: the registries die only when it exits.
int runOwnershipChild()
{
    // Has to stay ahead of the first instance() call. Further down, the report would run while the
    // registries still hold their objects, and would count missing deletions.
    std::atexit(reportDeletions);
    registerTemplates();
    registerProviders();
    // Replacements: a chat template replaced by a FIM one of the same name, and a provider.
    PromptTemplateManager::instance()->registerTemplate<CountingTemplate<4, TemplateType::Fim>>();
    ProvidersManager::instance()->registerProvider<CountingProvider<5>>();
    // Template 4 has the name ChatML but is of FIM type, so the chat lookup must now give null. A
    // stale entry would point to the deleted template 0.
    replacementKeptInChatMap = PromptTemplateManager::instance()->getChatTemplateByName("ChatML");
    // Returning to main starts the exit sequence. The 0 does not survive, since reportDeletions
    // ends the process with its own code.
    return 0;
}

} // namespace

class tst_Registries : public QObject
{
    Q_OBJECT

private slots:
    // One registration serves all tests, as the singletons keep their content for the whole run.
    // The tests in this process only read from them.
    void initTestCase()
    {
        registerTemplates();
        registerProviders();
    }

    void nameListsAreInMapOrder()
    {
        // Ollama was registered first and Claude last, so this order cannot come from
        // registration.
        QCOMPARE(ProvidersManager::instance()->providersNames(),
                 (QStringList{"Claude", "LM Studio", "Ollama", "OpenAI Compatible", "OpenRouter"}));
        // Upper-case letters sort before lower-case ones.
        QCOMPARE(PromptTemplateManager::instance()->fimTemplatesNames(),
                 (QStringList{"ChatML", "CodeLlama FIM", "Zeta", "alpha"}));
        // The FIM list above names all four templates, this one just the two of chat type. A chat
        // template also serves FIM requests, but not the other way round.
        QCOMPARE(PromptTemplateManager::instance()->chatTemplatesNames(),
                 (QStringList{"ChatML", "alpha"}));
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fimFound");
        QTest::addColumn<bool>("chatFound");
        QTest::newRow("chat template serves both") << "ChatML" << true << true;
        QTest::newRow("FIM template is no chat template") << "CodeLlama FIM" << true << false;
        QTest::newRow("case-sensitive") << "chatml" << false << false;
        QTest::newRow("unknown") << "Nope" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void lookups()
    {
        QFETCH(QString, name);
        QFETCH(bool, fimFound);
        QFETCH(bool, chatFound);
        auto *templates = PromptTemplateManager::instance();
        const QStringList fimBefore = templates->fimTemplatesNames();
        const QStringList chatBefore = templates->chatTemplatesNames();

        PromptTemplate *fim = templates->getFimTemplateByName(name);
        PromptTemplate *chat = templates->getChatTemplateByName(name);
        QCOMPARE(fim != nullptr, fimFound);
        QCOMPARE(chat != nullptr, chatFound);
        if (fim)
            QCOMPARE(fim->name(), name);
        if (fim && chat)
            QCOMPARE(fim, chat); // the same object in both maps

        // A failed lookup adds nothing.
        QCOMPARE(templates->fimTemplatesNames(), fimBefore);
        QCOMPARE(templates->chatTemplatesNames(), chatBefore);
    }

    void providerLookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact") << "LM Studio" << true;
        QTest::newRow("lower case") << "ollama" << false;
        // Names are compared as they are, without trimming.
        QTest::newRow("trailing blank") << "Ollama " << false;
        QTest::newRow("empty") << "" << false;
    }

    void providerLookups()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        auto *providers = ProvidersManager::instance();
        const QStringList before = providers->providersNames();
        Provider *provider = providers->getProviderByName(name);
        QCOMPARE(provider != nullptr, found);
        if (provider)
            QCOMPARE(provider->name(), name);
        QCOMPARE(providers->providersNames(), before);
    }

    void everyTemplateAndProviderIsDeletedOnceAtExit()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--ownership-child"});
        // Also false when the child could not be started, so a missing process does not pass as a
        // finished one.
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        // Comes before the exit code, which has a meaning only after a normal exit and not after a
        // crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, output.constData());
        // The replaced ones went when they were replaced, the rest at exit.
        QVERIFY2(output.contains("template 0: created 1 deleted 1"), output.constData());
        QVERIFY2(output.contains("template 4: created 1 deleted 1"), output.constData());
        QVERIFY2(output.contains("provider 0: created 1 deleted 1"), output.constData());
        QVERIFY2(output.contains("provider 5: created 1 deleted 1"), output.constData());
    }
};

int main(int argc, char *argv[])
{
    // The argument is looked for before Qt Test sees the command line, since Qt Test would reject
    // an option it does not know. The child therefore runs without an application object.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ownership-child") == 0)
            return runOwnershipChild();
    }
    QCoreApplication app(argc, argv);
    tst_Registries test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registries.moc"
