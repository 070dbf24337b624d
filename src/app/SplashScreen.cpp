#include "app/SplashScreen.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "image/Picture.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

QPointer<SplashScreen> openSplash;

QString FindFile(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return name;
    for (const QString& folder : SplashScreen::SearchFolders()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return name;
}

} // namespace

QStringList SplashScreen::SearchFolders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {QDir::currentPath(), programFolder, programFolder + QStringLiteral("/../share/vantor"),
            QStringLiteral(VANTOR_SOURCE_RESOURCES)};
}

SplashScreen* SplashScreen::ShowSplash(QWidget* mainWindow, ProfileStore& profile) {
    if (openSplash)
        return openSplash;
    // The file is read as JPEG whatever its name says.
    const Picture picture(FindFile(kSplashScreenJpeg.Read(profile)), ImageTypeJpeg);
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return nullptr;
    openSplash = new SplashScreen(mainWindow, picture.ToQImage());
    return openSplash;
}

SplashScreen::SplashScreen(QWidget* mainWindow, QImage image)
    // Window managers stack a newly shown main window over its transient splash; the splash
    // stays above it while it is shown.
    : QWidget(mainWindow, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                              Qt::WindowStaysOnTopHint),
      picture(std::move(image)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The main frame keeps the keyboard: the splash only watches for the first press.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setFixedSize(picture.size());
    const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    qApp->installEventFilter(this);
    QTimer::singleShot(kDisplayMs, this, &SplashScreen::CloseSplash);
    show();
}

void SplashScreen::CloseSplash() {
    qApp->removeEventFilter(this);
    if (QWidget* frame = parentWidget())
        frame->update();
    close();
}

bool SplashScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // A key bound to a command never arrives as a key press; its shortcut override does.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        CloseSplash();
        break;
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (watched == parentWidget())
            QTimer::singleShot(0, this, &QWidget::raise);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
    // Texts are placed by their top-left corner, light on a dark shadow so that they read on any picture.
    const auto drawText = [&](int y, const QString& text) {
        const QRect area(442, y, qMax(0, width() - 442), qMax(0, height() - y));
        painter.setPen(Qt::black);
        painter.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, text);
    };
    drawText(90, QString::fromLatin1(kProgramVersion));
    drawText(115, QStringLiteral("Starting up..."));
}
