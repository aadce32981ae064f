// The first-window case on a real X server: starts a program and prints, in
// microseconds, how long it took until its first window was mapped.
//
//     mapwait PROGRAM [ARG...]
//     mapwait --paint PROGRAM [ARG...]
//
// With --paint, no X server is needed: the program is told the number of a
// pipe in WF_BENCH_PAINT_FD, and writes to it when its window has been
// painted for the first time (bench/FirstPaint.h). The time is taken when
// that byte arrives; the program then checks what it must (the items read)
// and ends by itself, and its exit status must be 0.
//
// It listens to the root window of $DISPLAY for the windows mapped on it
// (without a window manager, every top-level window is mapped right on the
// root), and starts the program only once the server has confirmed that it
// listens, so no map is missed and nothing is waited for by the clock. At
// the first map it ends the program (SIGKILL: what is timed is the way to
// the window, and the close steps must not write anything) and prints the
// time. Exit status 1, with a line on standard error, when the display
// cannot be opened or the program ends before it maps a window.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static int64_t now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Starts PROGRAM ARG... (argv, null-ended) and returns its process id, or -1
// (with a line on standard error). `closeInChild`, when not -1, is a file the
// program must not keep open.
static pid_t start_program(char *argv[], int closeInChild)
{
    const pid_t child = fork();
    if (child < 0) {
        perror("mapwait: fork");
        return -1;
    }
    if (child == 0) {
        if (closeInChild >= 0)
            close(closeInChild);
        execvp(argv[0], argv);
        perror("mapwait: exec");
        _exit(127);
    }
    return child;
}

// The --paint case: the time to the program's first paint, from its pipe.
static int paintwait(char *argv[])
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        perror("mapwait: pipe");
        return 1;
    }
    char fd_text[16];
    snprintf(fd_text, sizeof fd_text, "%d", pipe_fds[1]);
    setenv("WF_BENCH_PAINT_FD", fd_text, 1);

    const int64_t start = now_us();
    const pid_t child = start_program(argv, pipe_fds[0]);
    if (child < 0)
        return 1;
    close(pipe_fds[1]);
    char byte = 0;
    ssize_t got;
    do
        got = read(pipe_fds[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    const int64_t painted = now_us();
    int status = 0;
    waitpid(child, &status, 0);
    if (got != 1) {
        fprintf(stderr, "mapwait: the program ended without painting a window\n");
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "mapwait: the program failed after its first paint (status %d)\n", status);
        return 1;
    }
    printf("%lld\n", static_cast<long long>(painted - start));
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc < 2 || (strcmp(argv[1], "--paint") == 0 && argc < 3)) {
        fprintf(stderr, "usage: mapwait [--paint] PROGRAM [ARG...]\n");
        return 2;
    }
    if (strcmp(argv[1], "--paint") == 0)
        return paintwait(argv + 2);
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "mapwait: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t *error =
        xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        fprintf(stderr, "mapwait: cannot listen to the root window (X error %d)\n", error->error_code);
        return 1;
    }

    const int64_t start = now_us();
    const pid_t child = start_program(argv + 1, -1);
    if (child < 0)
        return 1;

    // Events are taken as they come; between them the program is checked
    // for having ended (a poll that wakes now and then, since an ended
    // program sends no event).
    pollfd x_fd = {xcb_get_file_descriptor(x), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const int type = event->response_type & 0x7f;
            free(event);
            if (type == XCB_MAP_NOTIFY) {
                const int64_t mapped = now_us();
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                printf("%lld\n", static_cast<long long>(mapped - start));
                return 0;
            }
        }
        if (xcb_connection_has_error(x)) {
            fprintf(stderr, "mapwait: the display closed\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            fprintf(stderr, "mapwait: the program ended without mapping a window\n");
            return 1;
        }
        poll(&x_fd, 1, 50);
    }
}
