#pragma once
#include <cstddef>
#include <cstdint>

// The open-source game client's plugin interface: the client fills in its own functions, calls the
// plugin's exported Install(PluginHeader*) and then reads the callbacks the plugin filled in.
// Laid out field for field as the client declares it: an int, then pointer-sized fields in their
// natural alignment (on x86_64 the first pointer sits at offset 8). The client marshals its
// delegates as plain function pointers with the platform's C calling convention; strings are
// NUL-terminated UTF-8. The header lives on the client's stack only while Install runs.
extern "C" {

// Packet callbacks answer whether the packet goes on. Some client versions read that answer as a
// one-byte bool and some as a four-byte BOOL: 0 or 1 in a 32-bit int reads right either way.
using PacketCallback = int32_t (*)(uint8_t* data, int32_t* length);
using PositionCallback = void (*)(int32_t x, int32_t y, int32_t z);
using NotifyCallback = void (*)();
using GetUOFilePathFunction = const char* (*)();
using SetTitleFunction = void (*)(const char* title);

struct PluginHeader {
    int32_t ClientVersion;
    void* HWND;
    void* OnRecv;
    void* OnSend;
    void* OnHotkeyPressed;
    void* OnMouse;
    PositionCallback OnPlayerPositionChanged;
    NotifyCallback OnClientClosing;
    NotifyCallback OnInitialize;
    NotifyCallback OnConnected;
    NotifyCallback OnDisconnected;
    NotifyCallback OnFocusGained;
    NotifyCallback OnFocusLost;
    GetUOFilePathFunction GetUOFilePath;
    void* Recv;
    void* Send;
    void* GetPacketLength;
    void* GetPlayerPosition;
    void* CastSpell;
    void* GetStaticImage;
    NotifyCallback Tick;
    void* RequestMove;
    SetTitleFunction SetTitle;
    PacketCallback OnRecv_new;
    PacketCallback OnSend_new;
    void* Recv_new;
    void* Send_new;
    void* OnDrawCmdList;
    void* SDL_Window;
    void* OnWndProc;
    void* GetStaticData;
    void* GetTileData;
    void* GetCliloc;
};

} // extern "C"

static_assert(offsetof(PluginHeader, HWND) == sizeof(void*), "the int is padded to a pointer's alignment");
static_assert(offsetof(PluginHeader, OnPlayerPositionChanged) == 6 * sizeof(void*));
static_assert(offsetof(PluginHeader, GetUOFilePath) == 13 * sizeof(void*));
static_assert(offsetof(PluginHeader, Tick) == 20 * sizeof(void*));
static_assert(offsetof(PluginHeader, OnRecv_new) == 23 * sizeof(void*));
static_assert(sizeof(PluginHeader) == 33 * sizeof(void*), "32 pointer-sized fields after the int");
