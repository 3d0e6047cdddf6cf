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
 *
 * A pseudo-terminal keeps only the speed of the line settings given to it
 * (Linux forces 8 data bits without parity), so a test cannot read back
 * what a program asked of the line. With SERWEDGE_LINE_SETTINGS_LOG naming
 * a file, the line settings of every TCSETS and TCSETS2 request (what
 * tcsetattr and programs that speak to the terminal driver directly send)
 * are written to it as one line first: "19200 7E1" (speed, data bits, parity
 * N/O/E, stop bits), then passed on. The device server of the network
 * tests (ser2net) runs with this library for that.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <stdio.h>
#include <stdlib.h>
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

/* The kernel's requests and flags (asm/termbits.h, asm/ioctls.h), written
 * out: its headers and glibc's termios.h do not go together. */
#define K_TCSETS 0x5402UL
#define K_TCSETSF 0x5404UL
#define K_TCSETS2 0x402C542BUL
#define K_TCSETSF2 0x402C542DUL
#define K_CBAUD 0010017U
#define K_BOTHER 0010000U

static unsigned long speed_code(unsigned int code)
{
    static const unsigned long speeds[] = {0, 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400};
    static const unsigned long high[] = {57600, 115200, 230400, 460800, 500000, 576000, 921600};
    if (code < 16) return speeds[code];
    if (code >= 0010001U && code < 0010001U + 7) return high[code - 0010001U];
    return code;
}

static void log_line(unsigned long request, const void* arg)
{
    const char* log = getenv("SERWEDGE_LINE_SETTINGS_LOG");
    const unsigned int* t = (const unsigned int*)arg;
    if (!log || !*log || !t) return;
    const unsigned int cflag = t[2];
    unsigned long speed = speed_code(cflag & K_CBAUD);
    if (request >= K_TCSETS2 && (cflag & K_CBAUD) == K_BOTHER) speed = t[10]; /* c_ospeed */
    const unsigned int size = cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = !(cflag & PARENB) ? 'N' : (cflag & PARODD) ? 'O' : 'E';
    FILE* f = fopen(log, "a");
    if (!f) return;
    fprintf(f, "%lu %d%c%d\n", speed, bits, parity, (cflag & CSTOPB) ? 2 : 1);
    fclose(f);
}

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
    if ((request >= K_TCSETS && request <= K_TCSETSF) || (request >= K_TCSETS2 && request <= K_TCSETSF2))
        log_line(request, arg);
    return real_ioctl(fd, request, arg);
}

