#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

namespace TestSupport {

// Runs `write` while no file may grow past `bytes`: the disk is full, as far as a writer can
// tell. As root neither a read-only folder nor /dev/full makes a write fail; a size limit does,
// with the system's reason (EFBIG, "File too large"). Returns what `write` returns.
template<typename Write>
auto withFileSizeLimit(rlim_t bytes, Write write)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit saved = limit;
    limit.rlim_cur = bytes;
    // Past the limit the system also sends SIGXFSZ, which would end the test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    struct Restore
    {
        rlimit saved;
        void (*handler)(int);
        ~Restore()
        {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    } restore{saved, previousHandler};
    return write();
}

} // namespace TestSupport
#endif
