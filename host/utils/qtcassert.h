#pragma once

// Soft assertions: a failed condition is reported with file and line and execution goes on.
// They never abort, so a broken invariant degrades one feature instead of the whole IDE.

namespace Utils {
void writeAssertLocation(const char *msg);
} // namespace Utils

#define QTC_ASSERT_STRINGIFY_HELPER(x) #x
#define QTC_ASSERT_STRINGIFY(x) QTC_ASSERT_STRINGIFY_HELPER(x)
#define QTC_ASSERT_STRING(cond) \
    ::Utils::writeAssertLocation( \
        "\"" cond "\" in " __FILE__ ":" QTC_ASSERT_STRINGIFY(__LINE__))

// The 'do {} while (0)' trick is not used: 'action' may be 'break' or 'continue'.
#define QTC_ASSERT(cond, action) \
    if (Q_LIKELY(cond)) { \
    } else { \
        QTC_ASSERT_STRING(#cond); \
        action; \
    } \
    do { \
    } while (0)

#define QTC_CHECK(cond) \
    if (Q_LIKELY(cond)) { \
    } else { \
        QTC_ASSERT_STRING(#cond); \
    } \
    do { \
    } while (0)

#define QTC_GUARD(cond) ((Q_LIKELY(cond)) ? true : (QTC_ASSERT_STRING(#cond), false))
