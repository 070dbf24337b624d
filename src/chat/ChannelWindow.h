#pragma once
#include "chat/ChannelState.h"
#include "chat/ChatInput.h"
#include "chat/LandmarkOffers.h"
#include "net/ChannelWindows.h"
#include <QWidget>
#include <functional>

class ChannelInputLine;
class MemberListView;
class ChatTextView;
class QVBoxLayout;
struct ChatWindowServices;

// A channel window: the channel text and the user list side by side, the input line below.
// It owns the channel state; closing it sends "/part" unless the server has already parted it.
class ChannelWindow : public QWidget, public ChannelEventTarget {
    Q_OBJECT
public:
    ChannelWindow(const QByteArray& name, const ChatWindowServices& services,
                  std::function<void(const QByteArray&)> openQuery, QWidget* parent = nullptr);
    ~ChannelWindow() override;

    void HandleChannelEvent(QByteArrayView event) override { state.HandleChannelEvent(event); }
    QByteArray ChannelName() const override { return state.Name(); }
    QByteArray ChannelKey() const override { return state.Key(); }
    void SetPartOnClose(bool part) override { partOnClose = part; }
    void MarkLeft() override;
    bool Rejoin() override;
    void ShowLine(const QByteArray& line) override;

    ChannelState& State() { return state; }
    ChatTextView* View() const { return view; }
    MemberListView* NameList() const { return nameList; }
    ChannelInputLine* InputLine() const { return inputLine; }
    ChatInput& Input() { return input; }

    // Once the connection has ended: a line in the text, the caption says so and the member
    // list goes grey until a join makes the window live again.
    void MarkOffline();
    // Went offline with the connection while still a member, so reconnecting joins it again.
    bool WantsRejoin() const { return offline && !left; }
    // Still a member, online or not (not kicked or parted).
    bool IsMember() const { return !left; }

    // Landmarks others share in the channel are offered to `add` from now on.
    void OfferLandmarksTo(LandmarkOffers::Adder add);
    LandmarkOffers* Offers() const { return offers; }

    void NewMap() { state.RequestMap(); }
    void ChannelProperties();
    void ChannelRegistration();
    void SetFont();

private:
    void ShowCaption();

    const ChatWindowServices& services;
    ChannelState state;
    ChannelInput input;
    bool partOnClose = true;
    bool offline = false;
    bool left = false;
    ChatTextView* view;
    MemberListView* nameList;
    ChannelInputLine* inputLine;
    QVBoxLayout* textLayout;
    LandmarkOffers* offers = nullptr;
};
