#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace LanguageServerProtocol {

using Key = QLatin1StringView;

class JsonObject;

// Reads a JSON value as T: strings, numbers, booleans, objects, arrays and message types made
// from a JSON object. A value of another JSON type reads as T's empty value.
template<typename T>
T fromJsonValue(const QJsonValue &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_same_v<T, int>)
        return value.toInt();
    else if constexpr (std::is_same_v<T, double>)
        return value.toDouble();
    else if constexpr (std::is_same_v<T, QJsonObject>)
        return value.toObject();
    else if constexpr (std::is_same_v<T, QJsonArray>)
        return value.toArray();
    else if constexpr (std::is_same_v<T, QJsonValue>)
        return value;
    else if constexpr (std::is_same_v<T, std::nullptr_t>)
        return nullptr;
    else
        return T(value.toObject());
}

// A message part over a JSON object. Subclasses name their keys with typed accessors built on
// the protected helpers, and say in isValid() which keys must be there before a received object
// can be trusted.
class JsonObject
{
public:
    using iterator = QJsonObject::iterator;

    JsonObject() = default;
    explicit JsonObject(const QJsonObject &object)
        : m_jsonObject(object)
    {}
    explicit JsonObject(QJsonObject &&object)
        : m_jsonObject(std::move(object))
    {}
    explicit JsonObject(const QJsonValue &value)
        : m_jsonObject(value.toObject())
    {}
    JsonObject(const JsonObject &other) = default;
    JsonObject(JsonObject &&other) = default;
    JsonObject &operator=(const JsonObject &other) = default;
    JsonObject &operator=(JsonObject &&other) = default;
    virtual ~JsonObject() = default;

    operator const QJsonObject &() const { return m_jsonObject; }

    virtual bool isValid() const { return true; }

    bool operator==(const JsonObject &other) const { return m_jsonObject == other.m_jsonObject; }

protected:
    using Key = LanguageServerProtocol::Key;

    iterator insert(const Key key, const JsonObject &value)
    {
        return m_jsonObject.insert(key, QJsonObject(value));
    }
    iterator insert(const Key key, const QJsonValue &value)
    {
        return m_jsonObject.insert(key, value);
    }

    QJsonValue value(const QString &key) const { return m_jsonObject.value(key); }
    QJsonValue value(const Key key) const { return m_jsonObject.value(key); }
    bool contains(const Key key) const { return m_jsonObject.contains(key); }
    void remove(const Key key) { m_jsonObject.remove(key); }
    QStringList keys() const { return m_jsonObject.keys(); }

    template<typename T>
    T typedValue(const Key key) const
    {
        return fromJsonValue<T>(value(key));
    }

    template<typename T>
    std::optional<T> optionalValue(const Key key) const
    {
        const QJsonValue val = value(key);
        if (val.isUndefined() || val.isNull())
            return std::nullopt;
        return fromJsonValue<T>(val);
    }

    // The elements of an array value; an empty list when the value is not an array.
    template<typename T>
    QList<T> array(const Key key) const
    {
        return optionalArray<T>(key).value_or(QList<T>());
    }

    // No list at all when the value is missing or is not an array.
    template<typename T>
    std::optional<QList<T>> optionalArray(const Key key) const
    {
        const QJsonValue val = value(key);
        if (!val.isArray())
            return std::nullopt;
        QList<T> result;
        const QJsonArray elements = val.toArray();
        result.reserve(elements.size());
        for (const QJsonValue &element : elements)
            result.append(fromJsonValue<T>(element));
        return result;
    }

    template<typename T>
    void insertArray(const Key key, const QList<T> &list)
    {
        QJsonArray elements;
        for (const T &item : list) {
            if constexpr (std::is_base_of_v<JsonObject, T>)
                elements.append(QJsonObject(item));
            else
                elements.append(QJsonValue(item));
        }
        insert(key, elements);
    }

    QJsonObject m_jsonObject;
};

} // namespace LanguageServerProtocol
