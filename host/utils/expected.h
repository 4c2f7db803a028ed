#pragma once

// A value or the reason there is none, in the shape the platform's <utils/expected.h> gives:
// Utils::expected<T, E>, Utils::expected_str<T> (the reason as text), Utils::unexpected and
// Utils::make_unexpected. Only the members the plug-in uses: has_value, operator bool, value,
// operator* and ->, error, value_or.

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Utils {

template<class E>
class unexpected
{
public:
    explicit unexpected(const E &error)
        : m_error(error)
    {}
    explicit unexpected(E &&error)
        : m_error(std::move(error))
    {}

    const E &error() const & { return m_error; }
    E &error() & { return m_error; }
    E &&error() && { return std::move(m_error); }

private:
    E m_error;
};

template<class E>
unexpected<std::decay_t<E>> make_unexpected(E &&error)
{
    return unexpected<std::decay_t<E>>(std::forward<E>(error));
}

namespace Internal {
template<class T>
struct IsUnexpected : std::false_type
{
};
template<class E>
struct IsUnexpected<unexpected<E>> : std::true_type
{
};
} // namespace Internal

template<class T, class E>
class [[nodiscard]] expected
{
public:
    using value_type = T;
    using error_type = E;

    expected()
        : m_content(std::in_place_index<0>)
    {}
    template<class U = T,
             std::enable_if_t<
                 std::is_constructible_v<T, U &&> && !Internal::IsUnexpected<std::decay_t<U>>::value
                     && !std::is_same_v<std::decay_t<U>, expected>,
                 int> = 0>
    expected(U &&value)
        : m_content(std::in_place_index<0>, std::forward<U>(value))
    {}
    template<class G>
    expected(const unexpected<G> &error)
        : m_content(std::in_place_index<1>, error.error())
    {}
    template<class G>
    expected(unexpected<G> &&error)
        : m_content(std::in_place_index<1>, std::move(error).error())
    {}

    bool has_value() const { return m_content.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T &value() const & { return std::get<0>(m_content); }
    T &value() & { return std::get<0>(m_content); }
    T &&value() && { return std::get<0>(std::move(m_content)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const E &error() const & { return std::get<1>(m_content); }
    E &error() & { return std::get<1>(m_content); }

    template<class U>
    T value_or(U &&fallback) const &
    {
        return has_value() ? value() : T(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> m_content;
};

// Success carries nothing: a default-constructed one has succeeded.
template<class E>
class [[nodiscard]] expected<void, E>
{
public:
    using value_type = void;
    using error_type = E;

    expected() = default;
    template<class G>
    expected(const unexpected<G> &error)
        : m_error(error.error())
    {}
    template<class G>
    expected(unexpected<G> &&error)
        : m_error(std::move(error).error())
    {}

    bool has_value() const { return !m_error.has_value(); }
    explicit operator bool() const { return has_value(); }
    void value() const {}

    const E &error() const & { return *m_error; }
    E &error() & { return *m_error; }

private:
    std::optional<E> m_error;
};

template<class T>
using expected_str = expected<T, QString>;

} // namespace Utils
