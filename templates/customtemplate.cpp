#include "customtemplate.h"

#include "plugin/logger.h"
#include "settings/custompromptsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Tesselo::Templates {

namespace {

const QString prefixPlaceholder = QStringLiteral("{{TESSELO_PREFIX}}");
const QString suffixPlaceholder = QStringLiteral("{{TESSELO_SUFFIX}}");

// Member names are left as written: only values carry placeholders.
QJsonValue substitutePlaceholders(const QJsonValue &value, const LLMCore::ContextData &context)
{
    if (value.isString()) {
        QString text = value.toString();
        // Two plain passes, prefix first: a suffix placeholder that the inserted prefix text
        // itself holds is replaced as well.
        text.replace(prefixPlaceholder, context.prefix);
        text.replace(suffixPlaceholder, context.suffix);
        return text;
    }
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
