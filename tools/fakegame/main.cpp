// fakegame: a stand-in for the game client on X11. It shows a window of class "Ultima Online"
// whose title names a shard, keeps the player's position as a 12-byte little-endian record
// (x, y, z) at a fixed address of its own memory, and logs every key and button event it gets,
// with the character a key types ("char=U+00E9").
//
// Standard input takes one command per line:
//   move X Y Z     set the position record
//   title TEXT     set the window title
//   exit           quit
// At the end of the input the window stays, so it can run in the background.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t kDefaultAddress = 6983668; // 0x6A8FF4, the Second Age client's record

struct Options {
    uintptr_t address = kDefaultAddress;
    std::string title = "Ultima Online - Chesapeake";
    std::string windowClass = "Ultima Online"; // Wine names the class after the executable instead
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--title")
            options.title = argv[i + 1];
        else if (name == "--class")
            options.windowClass = argv[i + 1];
        else if (name == "--address")
            options.address = std::strtoull(argv[i + 1], nullptr, 0);
        else
            return false;
    }
    return argc % 2 == 1;
}

// Maps the page that holds the record at exactly its address, so that a 32-bit address setting
// can point at it.
int32_t* MapRecord(uintptr_t address) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = address & ~(page - 1);
    const size_t length = ((address + 12 - start + page - 1) / page) * page;
    void* mapped = mmap(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped == MAP_FAILED || mapped != reinterpret_cast<void*>(start))
        return nullptr;
    return reinterpret_cast<int32_t*>(address);
}

void SetTitle(Display* display, Window window, const std::string& title) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace, bytes, int(title.size()));
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, int(title.size()));
}

std::string ReadTitle(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 256, False, AnyPropertyType, &type, &format, &items,
                           &remaining, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    return title;
}

Window CreateWindow(Display* display, const Options& options) {
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 400, 120, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    std::string windowClass = options.windowClass;
    XClassHint hint{windowClass.data(), windowClass.data()};
    XSetClassHint(display, window, &hint);
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const long pid = getpid();
    XChangeProperty(display, window, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    SetTitle(display, window, options.title);
    XSelectInput(display, window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PropertyChangeMask);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void Draw(Display* display, Window window, const int32_t* record) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "x %d  y %d  z %d", record[0], record[1], record[2]);
    XClearWindow(display, window);
    XDrawString(display, window, DefaultGC(display, DefaultScreen(display)), 12, 24, text, length);
}

// The Unicode character of a keysym that types one; 0 for other keys.
unsigned long KeySymCharacter(KeySym keySym) {
    if ((keySym >= 0x20 && keySym <= 0x7E) || (keySym >= 0xA0 && keySym <= 0xFF))
        return keySym;
    if ((keySym & 0xFF000000) == 0x01000000)
        return keySym & 0xFFFFFF;
    return keySym == XK_EuroSign ? 0x20AC : 0;
}

void LogEvent(Display* display, Window window, XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        KeySym keySym = NoSymbol;
        char text[8];
        XLookupString(&event.xkey, text, sizeof text, &keySym, nullptr);
        const char* name = XKeysymToString(keySym);
        std::printf("%s keysym=0x%lx %s state=%u send_event=%d x=%d y=%d",
                    event.type == KeyPress ? "KeyPress" : "KeyRelease", keySym, name ? name : "?",
                    event.xkey.state, event.xkey.send_event, event.xkey.x, event.xkey.y);
        if (const unsigned long character = KeySymCharacter(keySym))
            std::printf(" char=U+%04lX", character);
        std::printf("\n");
        break;
    }
    case MappingNotify:
        // Keys that a typing program maps for the moment must read as their new keysyms.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    case ButtonPress:
    case ButtonRelease:
        std::printf("%s button=%u send_event=%d x=%d y=%d\n",
                    event.type == ButtonPress ? "ButtonPress" : "ButtonRelease", event.xbutton.button,
                    event.xbutton.send_event, event.xbutton.x, event.xbutton.y);
        break;
    case PropertyNotify:
        if (event.xproperty.atom == XInternAtom(display, "_NET_WM_NAME", False))
            std::printf("title %s\n", ReadTitle(display, window).c_str());
        break;
    default:
        return;
    }
    std::fflush(stdout);
}

// Returns false on "exit".
bool RunCommand(Display* display, Window window, int32_t* record, const std::string& line) {
    if (line == "exit")
        return false;
    int x = 0, y = 0, z = 0;
    if (std::sscanf(line.c_str(), "move %d %d %d", &x, &y, &z) == 3) {
        record[0] = x;
        record[1] = y;
        record[2] = z;
        Draw(display, window, record);
        std::printf("moved %d %d %d\n", x, y, z);
    } else if (line.rfind("title ", 0) == 0) {
        SetTitle(display, window, line.substr(6));
    } else {
        std::printf("unknown command: %s\n", line.c_str());
    }
    std::fflush(stdout);
    XFlush(display);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: fakegame [--title TEXT] [--class NAME] [--address N]\n");
        return 2;
    }
    int32_t* record = MapRecord(options.address);
    if (!record) {
        std::fprintf(stderr, "fakegame: cannot map address 0x%lx: %s\n",
                     static_cast<unsigned long>(options.address), std::strerror(errno));
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "fakegame: no X11 display\n");
        return 1;
    }
    const Window window = CreateWindow(display, options);
    std::printf("address %lu (0x%lx) pid %d\n", static_cast<unsigned long>(options.address),
                static_cast<unsigned long>(options.address), int(getpid()));
    std::fflush(stdout);

    std::string input;
    bool running = true;
    bool reading = true;
    while (running) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose)
                Draw(display, window, record);
            LogEvent(display, window, event);
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, reading ? 2 : 1, -1) < 0 && errno != EINTR)
            break;
        if (!reading || !(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            reading = false;
            continue;
        }
        input.append(buffer, size_t(got));
        for (size_t end; running && (end = input.find('\n')) != std::string::npos;) {
            running = RunCommand(display, window, record, input.substr(0, end));
            input.erase(0, end + 1);
        }
        if (input.size() > 4096)
            input.clear();
    }
    XCloseDisplay(display);
    return 0;
}
