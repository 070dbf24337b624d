#pragma once
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>

struct AppSettings;
class GameLink;
class GameWindowSystem;
class MacroTable;

// The key text of a mouse macro: "m:X Y" clicks once, "d:X Y" twice.
struct MouseMacro {
    bool doubleClick = false;
    // In client coordinates of the game window, cut to 16 bits as the click message carries them.
    QPoint position;
};
// nullopt when the key text is not a mouse form (it holds neither "m:" nor "d:").
std::optional<MouseMacro> ParseMouseMacro(const QString& key);
// The function key of a key text ("F7" gives 6); -1 for "None" and anything else.
int FunctionKeyIndex(const QString& key);

// Whether a macro is due on the tick, all values as unsigned 32-bit numbers. A key macro fires
// every delay + series seconds; a mouse macro every delay seconds, and with a series base only
// where the tick leaves the delay as remainder. Rows whose divisor is 0 never fire.
bool KeyMacroDue(quint32 tick, quint32 delay, quint32 series);
bool MouseMacroDue(quint32 tick, quint32 delay, quint32 series);

// The one-second timer that fires the due macros of the table into the game window, and the
// one switch ("Use Macros", F7) that turns all firing on and off. The tick counter counts
// every second from the start, whether macros are on or not.
class MacroEngine : public QObject {
    Q_OBJECT
public:
    MacroEngine(MacroTable& table, GameLink& link, GameWindowSystem& system, AppSettings& settings);

    // Takes Use Macros from RunMacrosOnStartup and starts the timer.
    void Start();
    bool UseMacros() const { return useMacros; }
    void SetUseMacros(bool on);
    // The F7 command; returns the new state.
    bool ToggleUseMacros();
    quint32 Ticks() const { return ticks; }

    // One second: fires every due row in row order while on and attached.
    void MacroTick();

signals:
    void UseMacrosChanged(bool on);

private:
    void FireRow(int row);

    MacroTable& table;
    GameLink& link;
    GameWindowSystem& system;
    AppSettings& settings;
    QTimer timer;
    quint32 ticks = 0;
    bool useMacros = false;
};
