// Times a program's start on an X display, as the operator sees it: from the moment the
// process is started to the moment the X server maps its first window, and to the map of
// the window whose title contains TITLE; then ends the program.
//   startup_watch TITLE PROGRAM [ARGUMENT...]
// Prints "first_ms titled_ms cpu_ms" (milliseconds; the last is the CPU time, user and
// system, the program had used when it was ended, the fair figure on a busy machine);
// exits non-zero when the titled window does not appear within 30 seconds. The watcher
// reads the server's own map events (no polling), so the figure is as close as the
// display gets to what is on screen.
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

// The window's title as the program set it (UTF-8 name first, then the plain one).
std::string titleOf(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    for (const auto &[property, type] : { std::pair { netName, utf8 },
             std::pair { xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY) } }) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
        if (!reply)
            continue;
        const int length = xcb_get_property_value_length(reply);
        std::string title(static_cast<const char *>(xcb_get_property_value(reply)), size_t(length));
        std::free(reply);
        if (!title.empty())
            return title;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_watch TITLE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_watch: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_flush(c);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double first = -1;
    double titled = -1;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    while (titled < 0 && nowMs() - start < 30000) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            poll(&fd, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const double at = nowMs() - start;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (first < 0)
                first = at;
            if (titleOf(c, map->window, netName, utf8).find(wanted) != std::string::npos)
                titled = at;
        }
        std::free(event);
    }
    kill(child, SIGKILL);
    rusage usage {};
    wait4(child, nullptr, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    xcb_disconnect(c);
    if (titled < 0) {
        std::fprintf(stderr, "startup_watch: no window titled %s\n", wanted.c_str());
        return 1;
    }
    std::printf("%.1f %.1f %.1f\n", first, titled, cpu);
    return 0;
}
