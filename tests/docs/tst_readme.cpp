/*
 * Holds README.md to what the code does, in two ways. The table of templates per provider is
 * rebuilt from the registered providers and templates and compared row by row with the one between
 * the markers in the README. The long options that the two programs print in their help must also
 * turn up in its text. The rebuilt table comes from the manager singletons, so initTestCase has to
 * register providers and templates before a test reads them.
 */
#include "diagnostics/setupcheck.h"
#include "llmcore/prompttemplate.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "providers/providers.h"
#include "templates/templates.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

using namespace Tesselo;

namespace {

const char templatesBegin[] = "<!-- templates-table-begin -->";
const char templatesEnd[] = "<!-- templates-table-end -->";

// The providers in the order a user meets them: local servers first.
const QStringList providerOrder{"Ollama", "LM Studio", "OpenAI Compatible", "OpenRouter", "Claude"};

QString readme()
{
    // The path comes from the source folder set at build time, so the working directory does not
    // matter. A file that cannot be opened gives an empty string, which initTestCase reports.
    QFile file(QStringLiteral(TESSELO_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << '"' + name + '"';
    return quoted.join(", ");
}

// A cell of the table: the whole kind in two words, else the names.
QString templatesCell(const QStringList &suiting)
{
    auto *templates = LLMCore::PromptTemplateManager::instance();
    // Whole lists are compared, order included. That works because the caller gathers its names by
    // walking these same lists in order. A provider nothing suits gets an empty cell.
    if (suiting == templates->fimTemplatesNames())
        return "every template";
    if (suiting == templates->chatTemplatesNames())
        return "every chat template";
    return quotedList(suiting);
}

// Which templates suit which provider, as the setup check judges them, and the one offered when
// the provider is chosen.
QStringList templatesTable()
{
    auto *providers = LLMCore::ProvidersManager::instance();
    auto *templates = LLMCore::PromptTemplateManager::instance();
    QStringList rows{"| Provider | Code completion | Chat | Offered when chosen |",
                     "|---|---|---|---|"};
    for (const QString &name : providerOrder) {
        // An unregistered provider drops out here without a message; the row count in the test
        // then falls short of 2 + 5 and fails.
        LLMCore::Provider *provider = providers->getProviderByName(name);
        if (!provider)
            continue;
        QStringList completion;
        for (const QString &templateName : templates->fimTemplatesNames()) {
            if (Diagnostics::templateSuits(*provider,
                                           *templates->getFimTemplateByName(templateName),
                                           LLMCore::RequestType::CodeCompletion))
                completion << templateName;
        }
        QStringList chat;
        for (const QString &templateName : templates->chatTemplatesNames()) {
            if (Diagnostics::templateSuits(*provider,
                                           *templates->getChatTemplateByName(templateName),
                                           LLMCore::RequestType::Chat))
                chat << templateName;
        }
        const QString offered
            = QString("\"%1\", \"%2\"")
                  .arg(Diagnostics::suggestedTemplate(name, LLMCore::RequestType::CodeCompletion),
                       Diagnostics::suggestedTemplate(name, LLMCore::RequestType::Chat));
        // The one call with four arguments fills all the places in a single pass, so a percent
        // sign within a name is not taken for another place.
        rows << QString("| %1 | %2 | %3 | %4 |")
                    .arg(name, templatesCell(completion), templatesCell(chat), offered);
    }
    return rows;
}

// The table rows between the markers.
QStringList tableIn(const QString &text, const char *begin, const char *end)
{
    const qsizetype from = text.indexOf(QLatin1String(begin));
    const qsizetype to = text.indexOf(QLatin1String(end));
    // A missing marker is at -1. The second condition covers both a missing end marker and one
    // that stands before the begin marker; the empty result then fails the comparison.
    if (from < 0 || to < from)
        return {};
    QStringList rows;
    const QString section = text.mid(from + qstrlen(begin), to - from - qstrlen(begin));
    for (const QString &line : section.split('\n')) {
        if (line.trimmed().startsWith('|'))
            rows << line.trimmed();
    }
    return rows;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets a program that needs a GUI platform start on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Also false when the program could not be started, so a wrong path and a run of over 30
    // seconds both end as empty output.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Every long option a help text names ("--settings-path", "--json", ...).
QStringList optionsIn(const QString &help)
{
    QStringList options;
    // The two dashes must follow the start of the text, white space, a comma, a bracket or a bar,
    // so dashes inside a word do not count. From "[--json|--settings-path=DIR]" the captures are
    // "--json" and "--settings-path".
    static const QRegularExpression option("(?:^|[\\s,\\[|(])(--[a-z][a-z-]*)");
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!options.contains(name))
            options << name;
    }
    return options;
}

} // namespace

class tst_Readme : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them compares against an
    // empty README.
    void initTestCase()
    {
        Providers::registerProviders();
        Templates::registerTemplates();
        QVERIFY2(!readme().isEmpty(), "no README.md in the source folder");
    }

    void templatesTableMatchesTheSetupCheck()
    {
        const QStringList expected = templatesTable();
        // Printed before the comparisons, so the new table can be copied into the README even when
        // the test then fails.
        if (qEnvironmentVariableIsSet("TESSELO_PRINT_README_TABLES")) {
            QTextStream(stdout) << templatesBegin << '\n'
                                << expected.join('\n') << '\n'
                                << templatesEnd << '\n';
        }
        // Every provider has a row, and every row something for code completion and chat.
        QCOMPARE(expected.size(), 2 + providerOrder.size());
        // The first two rows are the heading and the separator. An empty cell leaves its two
        // spaces side by side, as in "| Claude |  | every chat template |".
        for (const QString &row : expected.mid(2))
            QVERIFY2(!row.contains("|  |"), qPrintable(row));
        QCOMPARE(tableIn(readme(), templatesBegin, templatesEnd), expected);
    }

    void everyOptionOfTheProgramsIsInTheReadme_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("helpCommands");
        QTest::newRow("tesselo-host --help")
            << QString(TESSELO_HOST_EXE) << QStringList{"--help"} << QStringList{};
        // The general help of this program is extended by the help of each command named here,
        // fetched with "help doctor", "help models" and so on.
        QTest::newRow("tesselo-cli help")
            << QString(TESSELO_CLI_PATH) << QStringList{"help"}
            << QStringList{"doctor", "models", "complete", "chat", "help"};
    }

    void everyOptionOfTheProgramsIsInTheReadme()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, helpCommands);

        QString help = run(program, arguments);
        QVERIFY2(!help.isEmpty(), qPrintable(program));
        for (const QString &command : helpCommands)
            help += run(program, {"help", command});
        const QStringList options = optionsIn(help);
        // Guards the loop below, which would find nothing missing if no options were recognised in
        // the help.
        QVERIFY(options.size() > 3);
        const QString text = readme();
        QStringList missing;
        for (const QString &option : options) {
            // Only the opening backtick is required, so an option written together with its value
            // in one code span counts as well.
            if (!text.contains('`' + option))
                missing << option;
        }
        // The names are gathered first, so one failure lists all the missing options.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
    }
};

QTEST_MAIN(tst_Readme)

#include "tst_readme.moc"
