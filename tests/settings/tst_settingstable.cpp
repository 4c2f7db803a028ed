/*
 * Checks the README's table of settings against the settings objects themselves. settingsTable()
 * passes each container through addRows(), which makes one Markdown row for each aspect that has a
 * key; the test then cuts the text between the two markers out of README.md and compares its table
 * lines with those rows, order included. A README that cannot be opened or has no such section
 * skips the test.
 */
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialaspect.h"
#include "settings/custompromptsettings.h"
#include "settings/generalsettings.h"
#include "settings/projectsettings.h"
#include "settings/providersettings.h"

#include <QFile>
#include <QTextStream>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

const char beginMarker[] = "<!-- settings-table-begin -->";
const char endMarker[] = "<!-- settings-table-end -->";

QString defaultCell(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? "`true`" : "`false`";
    // QString::number() keeps at most six significant digits, so 0.5 reads 0.5 and 0.1234567 reads
    // 0.123457.
    if (value.metaType().id() == QMetaType::Double)
        return "`" + QString::number(value.toDouble()) + "`";
    const QString text = value.toString();
    if (text.isEmpty())
        return "(empty)";
    // A table row has to fit on one line, so a newline rules the text out; 60 characters still go
    // in, 61 do not.
    if (text.contains('\n') || text.size() > 60)
        return "(long text, shown on the page)";
    return "`" + text + "`";
}

void addRows(QStringList &rows,
             const Utils::AspectContainer &container,
             const QString &page,
             const QString &storage)
{
    for (Utils::BaseAspect *aspect : container.aspects()) {
        if (aspect->settingsKey().isEmpty())
            continue;
        const bool secret = qobject_cast<CredentialAspect *>(aspect) != nullptr;
        QVariant def = aspect->defaultVariantValue();
        QString cell = defaultCell(def);
        if (aspect->settingsKey() == "Tesselo.ChatHistoryPath")
            cell = "`<user resource path>/tesselo/chat_history`";
        // The four-string arg() fills the markers in one pass, so a default that contains
        // something like %3 stays as it is.
        rows << QStringLiteral("| `%1` | %2 | %3 | %4 |")
                    .arg(QString::fromUtf8(aspect->settingsKey()),
                         cell,
                         page,
                         secret ? QStringLiteral("credential store") : storage);
    }
}

// The table as the code defines it.
QStringList settingsTable()
{
    QStringList rows{"| Key | Default | Page | Stored in |", "|---|---|---|---|"};
    addRows(rows, generalSettings(), "General", "settings file");
    addRows(rows, codeCompletionSettings(), "Code Completion", "settings file");
    addRows(rows, chatAssistantSettings(), "Chat Assistant", "settings file");
    addRows(rows, customPromptSettings(), "Custom Prompt", "settings file");
    addRows(rows, providerSettings(), "Provider Settings", "settings file");
    // Built without a project and dropped on return; the rows are plain strings by then.
    ProjectSettings project(nullptr);
    addRows(
        rows, project, "Project Settings ▸ Tesselo", "the project (\"Tesselo.ProjectSettings\")");
    return rows;
}

} // namespace

// The README's table of settings must say what the code does.
class tst_SettingsTable : public QObject
{
    Q_OBJECT

private slots:
    void readmeTableMatchesTheCode()
    {
        const QStringList expected = settingsTable();
        // Comes before the README is opened, so the table can be printed even where the test is
        // then skipped.
        if (qEnvironmentVariableIsSet("TESSELO_PRINT_SETTINGS_TABLE")) {
            QTextStream(stdout) << beginMarker << '\n'
                                << expected.join('\n') << '\n'
                                << endMarker << '\n';
        }

        QFile readme(QStringLiteral(TESSELO_SOURCE_DIR "/README.md"));
        if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
            QSKIP("no README.md in the source folder");
        const QString text = QString::fromUtf8(readme.readAll());
        const qsizetype begin = text.indexOf(beginMarker);
        const qsizetype end = text.indexOf(endMarker);
        // An absent end marker gives -1, which is below any valid begin, so this also covers a
        // begin marker alone.
        if (begin < 0 || end < begin)
            QSKIP("README.md has no settings table yet");

        QStringList actual;
        // With begin at 100 and end at 500 the 29-character marker is dropped: mid(129, 371) stops
        // just before the end marker.
        const QString section
            = text.mid(begin + qstrlen(beginMarker), end - begin - qstrlen(beginMarker));
        for (const QString &line : section.split('\n')) {
            if (line.trimmed().startsWith('|'))
                actual << line.trimmed();
        }
        QCOMPARE(actual, expected);
    }
};

QTEST_MAIN(tst_SettingsTable)

#include "tst_settingstable.moc"
