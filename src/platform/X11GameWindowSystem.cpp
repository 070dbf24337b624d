#include "platform/GameWindowSystem.h"

#include "common/WireText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTimer>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace {

// Titles longer than this are cut; the game link keeps only 79 characters anyway.
constexpr long kMaxTitleBytes = 1024;

// Our Display gets its errors here instead of Xlib's default handler, which would end the
// program when the game window vanishes between two calls. Other connections keep theirs.
Display* ownDisplay = nullptr;
XErrorHandler previousHandler = nullptr;

int IgnoreOwnErrors(Display* display, XErrorEvent* event) {
    if (display == ownDisplay || !previousHandler)
        return 0;
    return previousHandler(display, event);
}

KeySym VirtualKeySym(quint32 virtualKey) {
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return XK_F1 + (virtualKey - 0x70);
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == ' ')
        return virtualKey;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return virtualKey - 'A' + XK_a;
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x1B:
        return XK_Escape;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    }
    return NoSymbol;
}

// Character codes from 0xFF80 up are sign-widened bytes of the Windows-1252 text the game uses.
KeySym CharacterKeySym(quint16 character) {
    if (character >= 0xFF80) {
        const QString decoded = DecodeWireText(QByteArray(1, char(character & 0xFF)));
        character = decoded.isEmpty() ? 0 : decoded.front().unicode();
    }
    if (character < 0x20)
        return character == 0x08 || character == 0x09 || character == 0x0D || character == 0x1B
                   ? 0xFF00 | character
                   : NoSymbol;
    if (character < 0x7F || (character >= 0xA0 && character <= 0xFF))
        return character;
    // Half of a surrogate pair names no character on its own.
    if (character >= 0xD800 && character <= 0xDFFF)
        return NoSymbol;
    return character > 0xFF ? 0x01000000 | character : NoSymbol;
}

bool NamesWineProgram(QByteArray name) {
    name = name.toLower();
    return name == "wine" || name.endsWith(".exe");
}

// Wine names its processes after the Windows program ("client.exe") and runs them from its
// preloader.
bool IsWineProcess(quint32 processId) {
    if (!processId)
        return false;
    const QString proc = QStringLiteral("/proc/%1/").arg(processId);
    QFile comm(proc + QLatin1String("comm"));
    if (comm.open(QIODevice::ReadOnly) && NamesWineProgram(comm.read(64).trimmed()))
        return true;
    QFile commandLine(proc + QLatin1String("cmdline"));
    if (commandLine.open(QIODevice::ReadOnly) &&
        NamesWineProgram(commandLine.read(4096).split('\0').value(0)))
        return true;
    return QFileInfo(QFile::symLinkTarget(proc + QLatin1String("exe")))
        .fileName()
        .startsWith(QLatin1String("wine"));
}

// Keys borrowed for keysyms that the keyboard map lacks are given back this long after their
// last use, when the game has long read the events that used them.
constexpr int kRestoreKeysMilliseconds = 1000;
// How long the game is given to look up the keys sent before the keyboard map changes.
constexpr int kMapSettleMilliseconds = 50;

class X11GameWindowSystem final : public GameWindowSystem {
    struct BorrowedKey {
        KeyCode keyCode;
        KeySym keySym;
    };

public:
    X11GameWindowSystem() {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        ownDisplay = display;
        // Installed once: a later instance would otherwise chain to this handler itself.
        if (!previousHandler)
            previousHandler = XSetErrorHandler(IgnoreOwnErrors);
        restoreTimer.setSingleShot(true);
        restoreTimer.setInterval(kRestoreKeysMilliseconds);
        restoreTimer.callOnTimeout([this] { RestoreBorrowedKeys(); });
        netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        netWmPid = XInternAtom(display, "_NET_WM_PID", False);
        utf8String = XInternAtom(display, "UTF8_STRING", False);
        netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        netWmState = XInternAtom(display, "_NET_WM_STATE", False);
        netWmStateFullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        // Owns the selections that mark the game windows this program holds; never mapped.
        holder = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~X11GameWindowSystem() override {
        if (!display)
            return;
        RestoreBorrowedKeys();
        XCloseDisplay(display);
        if (ownDisplay == display)
            ownDisplay = nullptr;
    }

    QString UnavailableReason() const override {
        if (display)
            return {};
        return QStringLiteral("No X11 display could be opened (DISPLAY is \"%1\"): the game link stays "
                              "detached.")
            .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    }

    QString ReadErrorAdvice(int errorCode) const override {
        if (errorCode != EPERM && errorCode != EACCES)
            return {};
        return QStringLiteral(
            "The system does not allow Vantor to read the game's memory, so the position cannot be "
            "read. On Linux a program may read another program's memory only when the kernel permits "
            "it: with kernel.yama.ptrace_scope set to 1 (the default of many distributions) only "
            "programs that Vantor started itself can be read. Start the game with File > Launch Game, "
            "give Vantor the cap_sys_ptrace capability, or set kernel.yama.ptrace_scope to 0; see "
            "docs/game-link.md.");
    }

    QList<GameWindow> FindGameWindows(const QString& className) override {
        if (!display)
            return {};
        DrainEvents();
        QList<GameWindow> byClass, byTitle;
        Search(DefaultRootWindow(display), className.toLatin1(), 0, byClass, byTitle);
        return byClass + byTitle;
    }

    GameWindow FindProcessWindow(quint32 processId) override {
        if (!display || !processId)
            return 0;
        DrainEvents();
        return SearchByProcess(DefaultRootWindow(display), processId, 0);
    }

    // The mark is the ownership of a selection named after the window. The X server gives a
    // selection up by itself when the connection of its owner closes, so a program that crashed
    // holds nothing.
    bool HoldWindow(GameWindow window) override {
        if (!display || !window)
            return false;
        const Atom selection = HoldSelection(window);
        const Window owner = XGetSelectionOwner(display, selection);
        if (owner != None && owner != holder)
            return false;
        XSetSelectionOwner(display, selection, holder, CurrentTime);
        return XGetSelectionOwner(display, selection) == holder;
    }

    void ReleaseWindow(GameWindow window) override {
        if (!display || !window)
            return;
        const Atom selection = HoldSelection(window);
        if (XGetSelectionOwner(display, selection) == holder)
            XSetSelectionOwner(display, selection, None, CurrentTime);
        XFlush(display);
    }

    bool IsHeldElsewhere(GameWindow window) override {
        if (!display || !window)
            return false;
        const Window owner = XGetSelectionOwner(display, HoldSelection(window));
        return owner != None && owner != holder;
    }

    quint32 WindowProcessId(GameWindow window) override {
        const QByteArray value = Property(window, netWmPid, XA_CARDINAL, 1);
        if (value.size() < int(sizeof(long)))
            return 0;
        return quint32(*reinterpret_cast<const unsigned long*>(value.constData()));
    }

    // The handle is an open /proc/PID/mem: the reader of last resort where process_vm_readv is
    // filtered out. It fails to open where ptrace access is refused, which the read then reports.
    ProcessHandle OpenProcess(quint32 processId) override {
        const QByteArray path = "/proc/" + QByteArray::number(processId) + "/mem";
        return {processId, ::open(path.constData(), O_RDONLY | O_CLOEXEC)};
    }

    void CloseProcess(const ProcessHandle& process) override {
        if (process.value >= 0)
            ::close(int(process.value));
    }

    int ReadMemory(const ProcessHandle& process, quint64 address, char* buffer, int size) override {
        iovec local{buffer, size_t(size)};
        iovec remote{reinterpret_cast<void*>(address), size_t(size)};
        const ssize_t got = process_vm_readv(pid_t(process.processId), &local, 1, &remote, 1, 0);
        if (got == size)
            return 0;
        const int error = got < 0 ? errno : EFAULT;
        if ((error != ENOSYS && error != EPERM) || process.value < 0)
            return error;
        const ssize_t read = pread(int(process.value), buffer, size_t(size), off_t(address));
        if (read == size)
            return 0;
        return read < 0 ? errno : EIO;
    }

    QString WindowTitle(GameWindow window) override {
        QByteArray title = Property(window, netWmName, utf8String, kMaxTitleBytes / 4);
        const bool utf8 = !title.isNull();
        if (!utf8)
            title = Property(window, XA_WM_NAME, AnyPropertyType, kMaxTitleBytes / 4);
        const qsizetype end = title.indexOf('\0');
        if (end >= 0)
            title.truncate(end);
        return utf8 ? QString::fromUtf8(title) : QString::fromLatin1(title);
    }

    void SetWindowTitle(GameWindow window, const QString& title) override {
        if (!display || !window)
            return;
        const QByteArray utf8 = title.toUtf8();
        const QByteArray latin1 = title.toLatin1();
        XChangeProperty(display, window, netWmName, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
        XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.constData()), int(latin1.size()));
        XFlush(display);
    }

    void PostKeyDown(GameWindow window, quint32 virtualKey, quint32) override {
        PressAndRelease(window, VirtualKeySym(virtualKey));
    }

    void PostCharacter(GameWindow window, quint16 character, quint32) override {
        PressAndRelease(window, CharacterKeySym(character));
    }

    void PostLeftButton(GameWindow window, bool down, QPoint clientPos) override {
        if (!display || !window)
            return;
        const QPoint screen = Translate(window, DefaultRootWindow(display), clientPos);
        XEvent event{};
        XButtonEvent& button = event.xbutton;
        button.type = down ? ButtonPress : ButtonRelease;
        button.display = display;
        button.window = window;
        button.root = DefaultRootWindow(display);
        button.time = CurrentTime;
        button.x = clientPos.x();
        button.y = clientPos.y();
        button.x_root = screen.x();
        button.y_root = screen.y();
        button.state = down ? 0 : Button1Mask;
        button.button = Button1;
        button.same_screen = True;
        XSendEvent(display, window, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(display);
    }

    QPoint ScreenToClient(GameWindow window, QPoint screenPos) override {
        if (!display || !window)
            return screenPos;
        return Translate(DefaultRootWindow(display), window, screenPos);
    }

    // The window manager names the active window on the root; a full-screen window says so in
    // its state, or (a borderless game window) simply covers its whole screen.
    bool IsActiveFullScreen(GameWindow window) override {
        if (!display || !window)
            return false;
        const QByteArray active = Property(DefaultRootWindow(display), netActiveWindow, XA_WINDOW, 1);
        if (active.size() < qsizetype(sizeof(long)) ||
            *reinterpret_cast<const unsigned long*>(active.constData()) != window)
            return false;
        const QByteArray state = Property(window, netWmState, XA_ATOM, 32);
        const auto* atoms = reinterpret_cast<const unsigned long*>(state.constData());
        for (qsizetype i = 0; i < state.size() / qsizetype(sizeof(long)); ++i)
            if (atoms[i] == netWmStateFullScreen)
                return true;
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) && attributes.screen &&
               attributes.width >= WidthOfScreen(attributes.screen) &&
               attributes.height >= HeightOfScreen(attributes.screen);
    }

private:
    // Depth-first through the window tree: windows whose WM_CLASS matches go to byClass; windows
    // whose title begins with the name go to byTitle, but only where they belong to a program
    // running under Wine, which names the class after the executable: a browser showing a page
    // about the game is not the game. Only client windows carry WM_CLASS; reparenting window
    // managers put them one or two levels below the root inside frames.
    void Search(Window parent, const QByteArray& name, int depth, QList<GameWindow>& byClass,
                QList<GameWindow>& byTitle) {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            const Window child = children[i];
            XClassHint hint{};
            if (!XGetClassHint(display, child, &hint)) {
                if (depth < 2)
                    Search(child, name, depth + 1, byClass, byTitle);
                continue;
            }
            if (name == hint.res_name || name == hint.res_class)
                byClass.append(child);
            else if (WindowTitle(child).startsWith(QString::fromLatin1(name)) &&
                     (NamesWineProgram(hint.res_name) || NamesWineProgram(hint.res_class) ||
                      IsWineProcess(WindowProcessId(child))))
                byTitle.append(child);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (children)
            XFree(children);
    }

    // The first client window (one with a class hint) of the process, where Search looks too.
    GameWindow SearchByProcess(Window parent, quint32 processId, int depth) {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
            return 0;
        GameWindow found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            const Window child = children[i];
            XClassHint hint{};
            if (XGetClassHint(display, child, &hint)) {
                XFree(hint.res_name);
                XFree(hint.res_class);
                if (WindowProcessId(child) == processId)
                    found = child;
            } else if (depth < 2) {
                found = SearchByProcess(child, processId, depth + 1);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    Atom HoldSelection(GameWindow window) {
        const QByteArray name = "_VANTOR_HOLDS_" + QByteArray::number(window, 16);
        return XInternAtom(display, name.constData(), False);
    }

    // The property's bytes (format 8) or longs (format 32); a null array when it is missing or of
    // another type.
    QByteArray Property(GameWindow window, Atom property, Atom type, long maxLongs) {
        if (!display || !window)
            return {};
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, maxLongs, False, type, &actualType, &format,
                               &items, &remaining, &data) != Success ||
            !data)
            return {};
        const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
        QByteArray value;
        if (type == AnyPropertyType || actualType == type)
            value = QByteArray(reinterpret_cast<const char*>(data), qsizetype(items) * itemSize);
        XFree(data);
        return value;
    }

    // A key press and release of the keysym, with Shift when the keysym sits on the shifted level.
    // A keysym that the keyboard map lacks (or has only on other levels) gets a spare key of its
    // own for the moment, as X11 typing tools do.
    void PressAndRelease(GameWindow window, KeySym keySym) {
        if (!display || !window || keySym == NoSymbol)
            return;
        DrainEvents();
        unsigned int state = 0;
        const KeyCode keyCode = KeyCodeFor(keySym, state);
        if (!keyCode)
            return;
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.display = display;
        key.window = window;
        key.root = DefaultRootWindow(display);
        key.time = CurrentTime;
        key.x = key.y = key.x_root = key.y_root = 1;
        key.same_screen = True;
        key.keycode = keyCode;
        key.state = state;
        key.type = KeyPress;
        XSendEvent(display, window, False, KeyPressMask, &event);
        key.type = KeyRelease;
        XSendEvent(display, window, False, KeyReleaseMask, &event);
        XFlush(display);
        mapSettled.setRemainingTime(kMapSettleMilliseconds);
    }

    KeyCode KeyCodeFor(KeySym keySym, unsigned int& state) {
        for (qsizetype i = 0; i < borrowedKeys.size(); ++i)
            if (borrowedKeys[i].keySym == keySym)
                return Use(i);
        const KeyCode keyCode = XKeysymToKeycode(display, keySym);
        if (keyCode && XkbKeycodeToKeysym(display, keyCode, 0, 0) == keySym)
            return keyCode;
        if (keyCode && XkbKeycodeToKeysym(display, keyCode, 0, 1) == keySym) {
            state = ShiftMask;
            return keyCode;
        }
        return BorrowKey(keySym);
    }

    // A key without keysyms, mapped to keySym alone; the least recently used borrowed key when
    // every spare key is taken. 0 when the keyboard has no spare key at all.
    KeyCode BorrowKey(KeySym keySym) {
        KeyCode spare = FindSpareKey();
        if (!spare && borrowedKeys.isEmpty())
            return 0;
        if (!spare)
            spare = borrowedKeys.takeFirst().keyCode;
        // Clients read a changed keyboard map when they next look a key up, and Xlib loses a
        // change that arrives while it is reading the map: change it only once the game has
        // had time to look up the keys sent before.
        XSync(display, False);
        if (!mapSettled.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(mapSettled.remainingTime()));
        KeySym keySyms[2] = {keySym, keySym};
        XChangeKeyboardMapping(display, spare, 2, keySyms, 1);
        XSync(display, False);
        borrowedKeys.append({spare, keySym});
        return Use(borrowedKeys.size() - 1);
    }

    KeyCode FindSpareKey() {
        int minimum = 0, maximum = 0, perKey = 0;
        XDisplayKeycodes(display, &minimum, &maximum);
        KeySym* map = XGetKeyboardMapping(display, KeyCode(minimum), maximum - minimum + 1, &perKey);
        if (!map)
            return 0;
        KeyCode spare = 0;
        for (int keyCode = maximum; keyCode >= minimum && !spare; --keyCode) {
            const KeySym* syms = map + (keyCode - minimum) * perKey;
            const bool empty = std::all_of(syms, syms + perKey, [](KeySym sym) { return sym == NoSymbol; });
            const bool ours =
                std::any_of(borrowedKeys.cbegin(), borrowedKeys.cend(),
                            [keyCode](const BorrowedKey& key) { return key.keyCode == keyCode; });
            if (empty && !ours)
                spare = KeyCode(keyCode);
        }
        XFree(map);
        return spare;
    }

    // Moves the borrowed key to the back, where the most recently used keys are.
    KeyCode Use(qsizetype index) {
        borrowedKeys.move(index, borrowedKeys.size() - 1);
        restoreTimer.start();
        return borrowedKeys.last().keyCode;
    }

    void RestoreBorrowedKeys() {
        restoreTimer.stop();
        if (borrowedKeys.isEmpty())
            return;
        for (const BorrowedKey& borrowed : borrowedKeys) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display, borrowed.keyCode, 1, &none, 1);
        }
        borrowedKeys.clear();
        XFlush(display);
    }

    QPoint Translate(Window from, Window to, QPoint pos) {
        int x = pos.x(), y = pos.y();
        Window child = 0;
        XTranslateCoordinates(display, from, to, pos.x(), pos.y(), &x, &y, &child);
        return {x, y};
    }

    // The connection selects no events, but keyboard mapping changes arrive anyway; keep the
    // keycode lookups current and the queue empty.
    void DrainEvents() {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
        }
    }

    Display* display = nullptr;
    QList<BorrowedKey> borrowedKeys; // the least recently used first
    QDeadlineTimer mapSettled;
    QTimer restoreTimer;
    Atom netWmName = 0;
    Atom netWmPid = 0;
    Atom utf8String = 0;
    Atom netActiveWindow = 0;
    Atom netWmState = 0;
    Atom netWmStateFullScreen = 0;
    Window holder = 0;
};

} // namespace

std::unique_ptr<GameWindowSystem> CreateGameWindowSystem() {
    return std::make_unique<X11GameWindowSystem>();
}
