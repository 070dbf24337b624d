#pragma once
#include <QString>
#include <memory>

// Pop-up messages through the desktop's notification service. Sending never waits and never
// fails visibly: where the desktop has no such service nothing is shown.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // summary and body are plain text, as untrusted as the chat they come from.
    virtual void Notify(const QString& summary, const QString& body) = 0;
};

// The service of the desktop the program runs on (on Linux the freedesktop.org one on the
// session bus).
std::unique_ptr<DesktopNotifier> CreateDesktopNotifier();
