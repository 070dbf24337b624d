#pragma once
#include "platform/DesktopNotifier.h"
#include <QDBusConnection>
#include <QObject>
#include <optional>

// org.freedesktop.Notifications on a D-Bus session bus. The service's capabilities are asked
// for once, before the first notification: a body goes out with its markup characters escaped
// where the service reads markup in bodies, as it is where it doesn't. Each notification
// replaces the one before, so a burst of mentions leaves one pop-up, not a pile.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    static constexpr int kMaxSummaryLength = 64;
    static constexpr int kMaxBodyLength = 300;

    // Without a bus the session bus is connected to at the first notification, so that a
    // program that never notifies never touches D-Bus.
    explicit FreedesktopNotifier(std::optional<QDBusConnection> bus = std::nullopt,
                                 QObject* parent = nullptr);

    void Notify(const QString& summary, const QString& body) override;

    // Text cut to maxLength characters (an ellipsis marks the cut) with control characters
    // made spaces; with markup set, &, < and > are escaped as the service's body markup wants.
    static QString PlainText(const QString& text, int maxLength, bool markup = false);

private:
    void Send(const QString& summary, const QString& body);

    std::optional<QDBusConnection> bus;
    enum class Capabilities { Unknown, Asking, Known } capabilities = Capabilities::Unknown;
    bool bodyMarkup = false;
    QString pendingSummary, pendingBody; // the newest one while the capabilities are asked for
    uint lastId = 0;                     // the notification the next one replaces
};
