#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class ChatInput;
class ChildWindowHost;
class Clock;
class LandmarkStore;
class ProfileStore;
class Prompts;
class QWidget;
struct AppSettings;

// What map windows need from the rest of the program. All must outlive the windows.
struct MapServices {
    AppSettings* settings;
    ProfileStore* profile;
    Prompts* prompts;
    ChildWindowHost* host; // the status-bar pane
    // The game link: its shard index, and typing the goto command into the game.
    std::function<int()> shardIndex;
    std::function<void(int)> setShardIndex;
    std::function<void(int x, int y)> gotoLocation;
    // Asks for the map pack's folder ("No Map Pack installed"); empty when the user gives none.
    std::function<QString(QWidget* parent)> askMapPackFolder;
    // Asks for a bug description ("Add New Bug"); false when cancelled.
    std::function<bool(QWidget* parent, QString& text)> askBugText;
    // The clock of the chat overlay's expiry; the system clock when null.
    const Clock* clock = nullptr;
    // The game's window while attached (0 otherwise): the radar stays above it.
    std::function<quint64()> gameWindow = nullptr;
    // The facet the game link reports while attached (0 Felucca ... 5 Ter Mur); -1 otherwise.
    std::function<int()> ownFacet = nullptr;
    // The input of a channel's window: text typed into its map takes the same way.
    std::function<ChatInput*(const QByteArray& channel)> channelInput = nullptr;
    // The player's landmarks and the marker sets shown on every map; none when null.
    LandmarkStore* landmarks = nullptr;
};
