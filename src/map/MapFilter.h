#pragma once

struct ChannelMember;

// Decides which members a map view draws; the view adds a member's entry when the member is
// new or has moved to another shard and removes it when the member has left.
class MapFilter {
public:
    virtual ~MapFilter() = default;
    virtual bool HasMemberEntry(const ChannelMember& member) const = 0;
    virtual void AddMemberEntry(const ChannelMember& member) = 0;
    virtual void RemoveMemberEntry(const ChannelMember& member) = 0;
    virtual bool IsMemberShown(const ChannelMember& member) const = 0;
    // Ticks whatever hides the member, so that it is drawn (a member the user chose to follow).
    virtual void ShowMember(const ChannelMember& member) = 0;
};

// Shows every member: the map's filter until the filter tree takes its place.
class AlwaysShownFilter : public MapFilter {
public:
    bool HasMemberEntry(const ChannelMember&) const override { return true; }
    void AddMemberEntry(const ChannelMember&) override {}
    void RemoveMemberEntry(const ChannelMember&) override {}
    bool IsMemberShown(const ChannelMember&) const override { return true; }
    void ShowMember(const ChannelMember&) override {}
};
