#include "app/WebLink.h"
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>

bool OpenWebLink(const QUrl& address, QWidget* parent) {
    if (QDesktopServices::openUrl(address))
        return true;
    // The address is one argument of its own, never passed through a shell.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({address.toString(QUrl::FullyEncoded)});
    if (opener.startDetached())
        return true;
    const QString reason = opener.errorString().isEmpty()
                               ? QStringLiteral("Unknown Error (%1) occurred.").arg(int(opener.error()))
                               : opener.errorString();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vantor"),
                    QStringLiteral("Unable to open hyperlink:\n\n") + reason, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

WebLink::WebLink(const QString& text, const QUrl& address, QWidget* parent)
    : QLabel(text, parent), address(address) {
    setTextFormat(Qt::PlainText);
    setToolTip(address.toString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    setPalette(linkPalette);
}

void WebLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenWebLink(address, this);
    QLabel::mouseReleaseEvent(event);
}

void WebLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OpenWebLink(address, this);
    else
        QLabel::keyPressEvent(event);
}
