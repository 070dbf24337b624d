#pragma once
#include <QByteArray>

// Query (private conversation) windows, found by the partner's exact nick.
class QueryWindows {
public:
    virtual ~QueryWindows() = default;
    virtual bool HasQueryWindow(const QByteArray& nick) = 0;
    // Returns false when the window could not be created.
    virtual bool CreateQueryWindow(const QByteArray& nick) = 0;
    virtual void AddQueryLine(const QByteArray& nick, const QByteArray& line) = 0;
    virtual void RenameQueryWindow(const QByteArray& oldNick, const QByteArray& newNick) = 0;
    // How many are open; the dispatcher caps what a server can open.
    virtual int QueryWindowCount() const { return 0; }
};
