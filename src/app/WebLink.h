#pragma once
#include <QLabel>
#include <QUrl>

// Opens the address with the desktop's open action, falling back to xdg-open. When both fail,
// shows "Unable to open hyperlink:" with the reason over the parent and returns false.
bool OpenWebLink(const QUrl& address, QWidget* parent);

// A text shown as a link, with the address as its tool tip; a click opens the address.
class WebLink : public QLabel {
    Q_OBJECT
public:
    WebLink(const QString& text, const QUrl& address, QWidget* parent = nullptr);

    const QUrl& Address() const { return address; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl address;
};
