/*
 * Collects an "unknown field" text for request keys that the template does not know. One list is
 * filled through the whole walk: a level's own keys are checked first, then the objects nested in
 * it, and an empty list means nothing was unknown.
 */
#include "validationutils.h"

namespace Tesselo::LLMCore {

QStringList ValidationUtils::validateRequestFields(const QJsonObject &request,
                                                   const QJsonObject &templateObject)
{
    QStringList errors;
    validateFields(request, templateObject, errors);
    validateNestedObjects(request, templateObject, errors);
    return errors;
}

void ValidationUtils::validateFields(const QJsonObject &request,
                                     const QJsonObject &templateObject,
                                     QStringList &errors)
{
    for (auto it = request.constBegin(); it != request.constEnd(); ++it) {
        if (!templateObject.contains(it.key()))
            errors.append(QStringLiteral("unknown field '%1'").arg(it.key()));
    }
}

void ValidationUtils::validateNestedObjects(const QJsonObject &request,
                                            const QJsonObject &templateObject,
                                            QStringList &errors)
{
    for (auto it = request.constBegin(); it != request.constEnd(); ++it) {
        const auto templateIt = templateObject.constFind(it.key());
        // An unknown key was already reported by validateFields, so its contents are not searched.
        // Where only one side holds an object there is nothing to compare, and the difference is
        // not reported.
        if (templateIt == templateObject.constEnd() || !it->isObject() || !templateIt->isObject())
            continue;
        const QJsonObject inner = it->toObject();
        const QJsonObject innerTemplate = templateIt->toObject();
        // Inner keys are reported without their parent: an unknown "foo" inside "options" gives
        // "unknown field 'foo'".
        validateFields(inner, innerTemplate, errors);
        validateNestedObjects(inner, innerTemplate, errors);
    }
}

} // namespace Tesselo::LLMCore
