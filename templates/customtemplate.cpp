#include "customtemplate.h"

#include "llmcore/logger.h"
#include "settings/custompromptsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Tesselo::Templates {

namespace {

// The placeholders and what each one stands for. The instructions are the context's system
// text, empty when there is none.
struct Placeholder
{
    QString text;
    const QString LLMCore::ContextData::*value;
};

const Placeholder placeholders[] = {
    {QStringLiteral("{{TESSELO_INSTRUCTIONS}}"), &LLMCore::ContextData::systemPrompt},
    {QStringLiteral("{{TESSELO_PREFIX}}"), &LLMCore::ContextData::prefix},
    {QStringLiteral("{{TESSELO_SUFFIX}}"), &LLMCore::ContextData::suffix},
};

// One left-to-right pass over the template's own text: code inserted for one placeholder is
// never searched again, so a placeholder that the user's code happens to contain stays literal.
QString substituteInText(const QString &text, const LLMCore::ContextData &context)
{
    QString result;
    qsizetype from = 0;
    while (true) {
        const Placeholder *first = nullptr;
        qsizetype firstAt = -1;
        for (const Placeholder &placeholder : placeholders) {
            const qsizetype at = text.indexOf(placeholder.text, from);
            if (at >= 0 && (firstAt < 0 || at < firstAt)) {
                first = &placeholder;
                firstAt = at;
            }
        }
        if (!first)
            break;
        result += QStringView(text).mid(from, firstAt - from);
        result += context.*(first->value);
        from = firstAt + first->text.size();
    }
    if (from == 0)
        return text;
    result += QStringView(text).mid(from);
    return result;
}

// Member names are left as written: only values carry placeholders.
QJsonValue substitutePlaceholders(const QJsonValue &value, const LLMCore::ContextData &context)
{
    if (value.isString())
        return substituteInText(value.toString(), context);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject processed;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            processed.insert(it.key(), substitutePlaceholders(it.value(), context));
        return processed;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        QJsonArray processed;
        for (const QJsonValue &element : array)
            processed.append(substitutePlaceholders(element, context));
        return processed;
    }
    return value;
}

} // namespace

LLMCore::TemplateType CustomTemplate::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString CustomTemplate::name() const
{
    return QStringLiteral("Custom FIM Template");
}

QString CustomTemplate::promptTemplate() const
{
    // Read on every call, so an edit on the settings page applies to the next request.
    return Settings::customPromptSettings().customJsonTemplate.expandedValue();
}

QStringList CustomTemplate::stopWords() const
{
    return {};
}

void CustomTemplate::prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(promptTemplate().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Logger::instance().log("Invalid JSON template in settings", true);
        return;
    }

    const QJsonObject processed = substitutePlaceholders(document.object(), context).toObject();
    // Top-level members replace the body's whole; nothing is merged below them.
    for (auto it = processed.constBegin(); it != processed.constEnd(); ++it)
        request.insert(it.key(), it.value());
}

QString CustomTemplate::description() const
{
    return promptTemplate();
}

} // namespace Tesselo::Templates
