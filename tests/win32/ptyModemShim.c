/* Test plumbing for running the Win32 serial code under Wine on a pty pair.
 *
 * Wine asks a COM port for its modem lines (TIOCMGET) before WaitCommEvent
 * pends; a pty has no modem lines and answers ENOTTY, so the wait ends at once
 * with error 995 and no byte is ever read. Preloaded into wine, this answers
 * for the pty as a cabled port would: CTS, DSR, CD, DTR and RTS up, and setting
 * lines succeeds. Real serial ports are not affected: only calls that fail
 * with ENOTTY or EINVAL are answered here.
 *
 * Build: gcc -shared -fPIC -o ptyModemShim.so ptyModemShim.c -ldl
 * Use:   LD_PRELOAD=/path/ptyModemShim.so wine64 test.exe
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

int ioctl(int fd, unsigned long request, ...) {
    static int (*real)(int, unsigned long, ...);
    if (!real) real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const int r = real(fd, request, arg);
    if (r == -1 && (errno == ENOTTY || errno == EINVAL)) {
        if (request == TIOCMGET && arg) {
            *(int*)arg = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS;
            return 0;
        }
        if (request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) return 0;
    }
    return r;
}
