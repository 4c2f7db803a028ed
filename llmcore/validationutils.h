#pragma once

#include <QJsonObject>
#include <QStringList>

namespace Tesselo::LLMCore {

// Checks a request body against a provider's table of accepted keys. Only the presence of keys
// matters; nested objects are compared at any depth, arrays are not entered.
class ValidationUtils
{
public:
    static QStringList validateRequestFields(const QJsonObject &request,
                                             const QJsonObject &templateObject);
    static void validateFields(const QJsonObject &request,
                               const QJsonObject &templateObject,
                               QStringList &errors);
    static void validateNestedObjects(const QJsonObject &request,
                                      const QJsonObject &templateObject,
                                      QStringList &errors);
};

} // namespace Tesselo::LLMCore
