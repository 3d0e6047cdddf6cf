/*
 * LD_PRELOAD library for Wine processes of the test suite.
 *
 * Wine's serial emulation asks the modem lines with ioctl(TIOCMGET) when it
 * waits for comm events. A pseudo-terminal has no modem lines and answers
 * ENOTTY, so WaitCommEvent completes at once with no event. Here TIOCMGET on
 * a pseudo-terminal reports CTS, DSR and CD set, and TIOCMSET, TIOCMBIS and
 * TIOCMBIC are accepted; everything else goes to the real ioctl.
 *
 * With SERWEDGE_LINE_LOG set, what the program does to the line is appended
 * to that file, a line each, for the tests to read: "DTR 0", "DTR 1",
 * "RTS 0", "RTS 1", "BREAK 1", "BREAK 0", each after the milliseconds of the
 * monotonic clock ("12345 DTR 0").
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>

static void record(const char* what, int on)
{
    const char* path = getenv("SERWEDGE_LINE_LOG");
    struct timespec now;
    FILE* f;
    if (!path || !*path) return;
    f = fopen(path, "a");
    if (!f) return;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(f, "%lld %s %d\n", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000, what, on);
    fclose(f);
}

/* The modem lines that a TIOCMSET, TIOCMBIS or TIOCMBIC sets or clears. */
static void record_lines(unsigned long request, const int* bits)
{
    if (!bits) return;
    if (request == TIOCMSET) {
        record("DTR", (*bits & TIOCM_DTR) != 0);
        record("RTS", (*bits & TIOCM_RTS) != 0);
        return;
    }
    if (*bits & TIOCM_DTR) record("DTR", request == TIOCMBIS);
    if (*bits & TIOCM_RTS) record("RTS", request == TIOCMBIS);
}

typedef int (*ioctl_fn)(int, unsigned long, ...);

int ioctl(int fd, unsigned long request, ...)
{
    static ioctl_fn real_ioctl;
    va_list ap;
    void* arg;

    if (!real_ioctl) real_ioctl = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    va_start(ap, request);
    arg = va_arg(ap, void*);
    va_end(ap);

    if (request == TIOCSBRK || request == TIOCCBRK) record("BREAK", request == TIOCSBRK);
    if (request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) record_lines(request, (const int*)arg);
    if (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) {
        int saved = errno;
        int rc = real_ioctl(fd, request, arg);
        if (rc == 0) return 0;
        if (errno == ENOTTY || errno == EINVAL) {
            errno = saved;
            if (request == TIOCMGET && arg) *(int*)arg = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
            return 0;
        }
        return rc;
    }
    return real_ioctl(fd, request, arg);
}
