/*
 * Notify connects to the session bus on first use, asks the service once for its capabilities
 * without waiting, and keeps only the newest notification while the answer is pending. Once the
 * answer arrives, Send passes both texts through PlainText and keeps the id the service returns,
 * so the next notification replaces the one shown. A failed capability query drops the pending
 * notification and lets the next Notify ask again.
 */
#include "platform/FreedesktopNotifier.h"
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long a notification stays, in milliseconds.
constexpr int kExpireMilliseconds = 8000;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus(std::move(bus)) {}

QString FreedesktopNotifier::PlainText(const QString& text, int maxLength, bool markup) {
    QString plain = text;
    if (plain.size() > maxLength) {
        // One character is kept back for the ellipsis: 70 characters with maxLength 64 become 63
        // plus the ellipsis; maxLength 0 leaves the ellipsis alone.
        plain.truncate(std::max(maxLength - 1, 0));
        if (!plain.isEmpty() && plain.back().isHighSurrogate())
            plain.chop(1); // no half of a pair before the ellipsis
        plain += QChar(0x2026);
    }
    // Newlines and tabs count as control characters, so multi-line text arrives as one line.
    for (QChar& c : plain)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    // Escaping comes after the cut, so escaped text can be longer than maxLength.
    return markup ? plain.toHtmlEscaped() : plain;
}

void FreedesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!bus)
        bus = QDBusConnection::sessionBus();
    // Without a connected bus the notification is dropped with no message.
    if (!bus->isConnected())
        return;
    if (capabilities == Capabilities::Known) {
        Send(summary, body);
        return;
    }
    // A notification arriving while the question is pending overwrites the held one, so only the
    // newest is sent when the answer comes.
    pendingSummary = summary;
    pendingBody = body;
    if (capabilities == Capabilities::Asking)
        return;
    capabilities = Capabilities::Asking;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            // No service (yet): nothing is shown, and the next mention asks again.
            capabilities = Capabilities::Unknown;
            return;
        }
        capabilities = Capabilities::Known;
        bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        Send(pendingSummary, pendingBody);
    });
}

void FreedesktopNotifier::Send(const QString& summary, const QString& body) {
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("category"), QStringLiteral("im.received")},
                            {QStringLiteral("desktop-entry"), QStringLiteral("vantor")}};
    // The arguments follow the Notify method's order: application name, the id to replace (0 asks
    // for a new pop-up), icon, summary, body, actions, hints and timeout.
    notify << QStringLiteral("Vantor") << lastId << QStringLiteral("vantor")
           << PlainText(summary, kMaxSummaryLength) << PlainText(body, kMaxBodyLength, bodyMarkup)
           << QStringList() << hints << kExpireMilliseconds;
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // On an error lastId keeps its earlier value, so the next notification still targets the
        // last one shown.
        if (!reply.isError())
            lastId = reply.value();
    });
}

std::unique_ptr<DesktopNotifier> CreateDesktopNotifier() {
    return std::make_unique<FreedesktopNotifier>();
}
