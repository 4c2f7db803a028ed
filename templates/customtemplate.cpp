#include "customtemplate.h"

#include "llmcore/logger.h"
#include "settings/custompromptsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Tesselo::Templates {

namespace {

const QString prefixPlaceholder = QStringLiteral("{{TESSELO_PREFIX}}");
const QString suffixPlaceholder = QStringLiteral("{{TESSELO_SUFFIX}}");

// One left-to-right pass over the template's own text: code inserted for one placeholder is
// never searched again, so a placeholder that the user's code happens to contain stays literal.
QString substituteInText(const QString &text, const LLMCore::ContextData &context)
{
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype prefixAt = text.indexOf(prefixPlaceholder, from);
        const qsizetype suffixAt = text.indexOf(suffixPlaceholder, from);
        if (prefixAt < 0 && suffixAt < 0)
            break;
        const bool prefixFirst = suffixAt < 0 || (prefixAt >= 0 && prefixAt < suffixAt);
        const qsizetype at = prefixFirst ? prefixAt : suffixAt;
        result += QStringView(text).mid(from, at - from);
        result += prefixFirst ? context.prefix : context.suffix;
        from = at + (prefixFirst ? prefixPlaceholder.size() : suffixPlaceholder.size());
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
