/*
 * Checks what MessageBuilder writes into a request body for each API and template type, and what
 * it passes on to the template. A fake template stands in for a real one: it stores the context it
 * is given, notes which members the body already has, and leaves a mark of its own. The tests fill
 * a builder, save it into a JSON object, then compare both the object and the recorded values. No
 * network or settings are involved, and every test builds its own recorder and builder, so their
 * order does not matter.
 */
#include "llmcore/messagebuilder.h"
#include "llmcore/prompttemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Tesselo::LLMCore;

// Records what the builder hands over and marks the body, so a test can see both the context
// and whether the template ran after the builder's own fields were written.
class RecordingTemplate : public PromptTemplate
{
public:
    explicit RecordingTemplate(TemplateType type)
        : m_type(type)
    {}

    TemplateType type() const override { return m_type; }
    QString name() const override { return "Recording"; }
    QString promptTemplate() const override { return {}; }
    QStringList stopWords() const override { return {}; }
    // The members are read before the mark is added, so they show the body exactly as the builder
    // left it at the time of the call.
    void prepareRequest(QJsonObject &request, const ContextData &context) const override
    {
        ++calls;
        seen = context;
        sawMessages = request.contains("messages");
        sawSystem = request.contains("system");
        request["templateRan"] = true;
    }
    QString description() const override { return {}; }

    // Mutable because prepareRequest is const in the interface yet has to record what it saw.
    mutable int calls = 0;
    mutable ContextData seen;
    mutable bool sawMessages = false;
    mutable bool sawSystem = false;

private:
    TemplateType m_type;
};

class tst_MessageBuilder : public QObject
{
    Q_OBJECT

private:
    // Stands for a body the caller has already filled in. Since it is part of the expected result,
    // a builder that dropped or changed one of these fields would fail the comparison.
    static QJsonObject baseBody()
    {
        return QJsonObject{{"model", "m"}, {"stream", true}, {"stop", QJsonArray{"<EOT>"}}};
    }

private slots:
    void writesTheShapeOfEachApi_data()
    {
        // Enum values travel as int, which needs no metatype registration; the test casts them
        // back.
        QTest::addColumn<int>("api");
        QTest::addColumn<int>("templateType");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QJsonObject>("expectedBuilderFields");

        // The system entry comes first and the user entry second; arrays compare in order, so a
        // swap would fail.
        const auto messages = [](const QString &system, const QString &user) {
            return QJsonObject{{"messages",
                                QJsonArray{QJsonObject{{"role", "system"}, {"content", system}},
                                           QJsonObject{{"role", "user"}, {"content", user}}}}};
        };

        // Of the combinations listed, this API with a Fim template is the only one that expects a
        // plain "system" member in place of "messages".
        QTest::newRow("ollama fim: system member")
            << int(ProvidersApi::Ollama) << int(TemplateType::Fim) << "sys"
            << QJsonObject{{"system", "sys"}};
        // An empty prompt must still give the member, so a builder that skipped empty text would
        // fail here.
        QTest::newRow("ollama fim, empty system: still written")
            << int(ProvidersApi::Ollama) << int(TemplateType::Fim) << ""
            << QJsonObject{{"system", ""}};
        QTest::newRow("ollama chat: messages")
            << int(ProvidersApi::Ollama) << int(TemplateType::Chat) << "sys"
            << messages("sys", "before");
        QTest::newRow("openai fim: messages") << int(ProvidersApi::OpenAI) << int(TemplateType::Fim)
                                              << "sys" << messages("sys", "before");
        QTest::newRow("openai chat, empty system: system object still written")
            << int(ProvidersApi::OpenAI) << int(TemplateType::Chat) << "" << messages("", "before");
    }

    void writesTheShapeOfEachApi()
    {
        QFETCH(int, api);
        QFETCH(int, templateType);
        QFETCH(QString, system);
        QFETCH(QJsonObject, expectedBuilderFields);

        RecordingTemplate recorder(static_cast<TemplateType>(templateType));
        MessageBuilder builder;
        builder.addSystemMessage(system).addUserMessage("before").addSuffix("after").addtTokenizer(
            &recorder);

        QJsonObject request = baseBody();
        builder.saveTo(request, static_cast<ProvidersApi>(api));

        // Built from the same base plus the builder's fields and the template's mark. Comparing
        // whole objects also catches a member that should not be there, such as "system" next to
        // "messages".
        QJsonObject expected = baseBody();
        for (auto it = expectedBuilderFields.begin(); it != expectedBuilderFields.end(); ++it)
            expected.insert(it.key(), it.value());
        expected["templateRan"] = true;
        QCOMPARE(request, expected);

        // The template runs once, after the builder's fields are in place, with the context.
        QCOMPARE(recorder.calls, 1);
        QCOMPARE(recorder.sawMessages, expectedBuilderFields.contains("messages"));
        QCOMPARE(recorder.sawSystem, expectedBuilderFields.contains("system"));
        QCOMPARE(recorder.seen.prefix, QString("before"));
        QCOMPARE(recorder.seen.suffix, QString("after"));
        // The context carries the system text in every row, whichever form the body takes.
        QCOMPARE(recorder.seen.systemPrompt, system);
    }

    void withoutTemplateOrWithUnknownApiLeavesBodyAlone_data()
    {
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<int>("api");
        QTest::newRow("no template, ollama") << false << int(ProvidersApi::Ollama);
        QTest::newRow("no template, openai") << false << int(ProvidersApi::OpenAI);
        // 7 has to lie outside the APIs the builder knows; should the enum ever grow that far,
        // this row needs another number.
        QTest::newRow("template, unknown api") << true << 7;
    }

    void withoutTemplateOrWithUnknownApiLeavesBodyAlone()
    {
        QFETCH(bool, withTemplate);
        QFETCH(int, api);

        RecordingTemplate recorder(TemplateType::Fim);
        MessageBuilder builder;
        builder.addSystemMessage("sys").addUserMessage("before").addSuffix("after");
        if (withTemplate)
            builder.addtTokenizer(&recorder);

        QJsonObject request = baseBody();
        builder.saveTo(request, static_cast<ProvidersApi>(api));
        QCOMPARE(request, baseBody());
        // With the unknown API the template is attached but must not run; in the other rows the
        // recorder is never handed over, so the count is 0 by itself.
        QCOMPARE(recorder.calls, 0);
    }

    // Each setter is called twice with different text. The later value must replace the earlier
    // one in both the body and the context, not be added to it.
    void onlyTheLastUserMessageIsSent()
    {
        RecordingTemplate recorder(TemplateType::Chat);
        MessageBuilder builder;
        builder.addSystemMessage("first system")
            .addSystemMessage("sys")
            .addUserMessage("one")
            .addUserMessage("two")
            .addSuffix("s1")
            .addSuffix("s2")
            .addtTokenizer(&recorder);

        QJsonObject request;
        builder.saveTo(request, ProvidersApi::OpenAI);
        const QJsonArray messages = request.value("messages").toArray();
        // One system and one user entry: 4 would mean that the earlier texts had been kept.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value("content").toString(), QString("sys"));
        QCOMPARE(messages.at(1).toObject().value("content").toString(), QString("two"));
        QCOMPARE(recorder.seen.prefix, QString("two"));
        QCOMPARE(recorder.seen.suffix, QString("s2"));
    }

    // The user entry must be present with empty content, not left out, when no user text was
    // given.
    void noUserMessageGivesEmptyContent()
    {
        RecordingTemplate recorder(TemplateType::Chat);
        MessageBuilder builder;
        builder.addSystemMessage("sys").addtTokenizer(&recorder);

        QJsonObject request;
        builder.saveTo(request, ProvidersApi::Ollama);
        const QJsonArray messages = request.value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // argument separators.
        QCOMPARE(messages.at(1).toObject(), (QJsonObject{{"role", "user"}, {"content", ""}}));
        // A null and an empty QString compare equal, so either one passes.
        QCOMPARE(recorder.seen.prefix, QString());
    }

    void rolesAreSpelledForTheWire_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system") << int(MessageRole::System) << "system";
        QTest::newRow("user") << int(MessageRole::User) << "user";
        QTest::newRow("assistant") << int(MessageRole::Assistant) << "assistant";
        // Values outside the enum must fall back to "user"; 42 and -1 try both sides of the range.
        QTest::newRow("out of range") << 42 << "user";
        QTest::newRow("negative") << -1 << "user";
    }

    void rolesAreSpelledForTheWire()
    {
        QFETCH(int, role);
        QFETCH(QString, expected);
        QCOMPARE(MessageBuilder().roleToString(static_cast<MessageRole>(role)), expected);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the test class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_MessageBuilder)
#include "tst_messagebuilder.moc"
