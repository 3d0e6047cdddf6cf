/*
 * LD_PRELOAD library for Wine processes of the test suite.
 *
 * Wine's serial emulation asks the modem lines with ioctl(TIOCMGET) when it
 * waits for comm events. A pseudo-terminal has no modem lines and answers
 * ENOTTY, so WaitCommEvent completes at once with no event. Here TIOCMGET on
 * a pseudo-terminal reports CTS, DSR and CD set, and TIOCMSET, TIOCMBIS and
 * TIOCMBIC are accepted; everything else goes to the real ioctl.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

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
