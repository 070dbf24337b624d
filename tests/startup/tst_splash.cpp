#include "app/SplashScreen.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsThePictureUntilAPress_data();
    void showsThePictureUntilAPress();
    void noPictureMeansNoSplash_data();
    void noPictureMeansNoSplash();
    void emptySettingFindsThePictureBesideTheProgram();
    void shippedPictureHoldsTheTexts();

private:
    QString WriteJpeg(const QString& path, QSize size);
    void SetSplashFile(const QString& value);

    QTemporaryDir dir;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<QMainWindow> frame;
    QString startFolder;
};

void TestSplash::init() {
    profile = std::make_unique<ProfileStore>(dir.filePath(QStringLiteral("Vantor.ini")));
    frame = std::make_unique<QMainWindow>();
    startFolder = QDir::currentPath();
}

void TestSplash::cleanup() {
    frame.reset();
    QDir::setCurrent(startFolder);
    QFile::remove(dir.filePath(QStringLiteral("Vantor.ini")));
}

QString TestSplash::WriteJpeg(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 120));
    // The picture's name does not end in .jpg: the reader must not go by the name.
    if (!image.save(path, "JPEG"))
        return QString();
    return path;
}

void TestSplash::SetSplashFile(const QString& value) {
    profile->WriteString(QStringLiteral("Misc"), QStringLiteral("SplashScreenJPEG"), value);
}

void TestSplash::showsThePictureUntilAPress_data() {
    QTest::addColumn<QKeySequence>("key"); // none: a mouse press
    QTest::newRow("key press") << QKeySequence(Qt::Key_Escape);
    QTest::newRow("menu shortcut") << QKeySequence(Qt::Key_F2);
    QTest::newRow("mouse press") << QKeySequence();
}

void TestSplash::showsThePictureUntilAPress() {
    QFETCH(QKeySequence, key);
    const QString path = WriteJpeg(dir.filePath(QStringLiteral("splash.v24")), QSize(520, 140));
    QVERIFY(!path.isEmpty());
    SetSplashFile(path);

    QPointer<SplashScreen> splash = SplashScreen::ShowSplash(frame.get(), *profile);
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->parentWidget(), frame.get());
    QCOMPARE(splash->size(), QSize(520, 140));
    QCOMPARE(splash->geometry().center(), splash->screen()->availableGeometry().center());
    QCOMPARE(SplashScreen::ShowSplash(frame.get(), *profile), splash.data());
    // Window managers put a newly shown main window over its splash unless it stays on top.
    QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);

    // A press anywhere in the program closes it, not only on the splash itself.
    // A key bound to a command is a press too, though the command takes it before any widget.
    QAction* command = frame->addAction(QStringLiteral("Command"));
    command->setShortcut(QKeySequence(Qt::Key_F2));
    QSignalSpy triggered(command, &QAction::triggered);
    frame->show();
    frame->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), frame.get());
    if (key.isEmpty())
        QTest::mouseClick(frame.get(), Qt::RightButton);
    else
        QTest::keySequence(frame->windowHandle(), key);
    QVERIFY(!splash || !splash->isVisible());
    QTRY_VERIFY(!splash);
    QCOMPARE(triggered.count(), key == QKeySequence(Qt::Key_F2) ? 1 : 0);
}

void TestSplash::noPictureMeansNoSplash_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("text") << QByteArray("not a picture\n") << true;
    QTest::newRow("cut JPEG header") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) << true;
}

void TestSplash::noPictureMeansNoSplash() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = dir.filePath(QStringLiteral("broken.v24"));
    QFile::remove(path);
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SetSplashFile(path);

    QVERIFY(!SplashScreen::ShowSplash(frame.get(), *profile));
    // No message either: start-up simply goes on.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(window));
}

void TestSplash::emptySettingFindsThePictureBesideTheProgram() {
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath("vantor.v24");
    QVERIFY(!WriteJpeg(besideProgram, QSize(64, 32)).isEmpty());
    QVERIFY(QDir::setCurrent(dir.path()));

    QPointer<SplashScreen> splash = SplashScreen::ShowSplash(frame.get(), *profile);
    QFile::remove(besideProgram);
    QCOMPARE(profile->GetString(QStringLiteral("Misc"), QStringLiteral("SplashScreenJPEG")), "vantor.v24");
    // Started from a folder without the picture, the one beside the program is found all the same.
    QVERIFY(splash);
    QCOMPARE(splash->size(), QSize(64, 32));
    splash->close();
    QTRY_VERIFY(!splash);
}

void TestSplash::shippedPictureHoldsTheTexts() {
    QVERIFY(QDir::setCurrent(dir.path()));
    QPointer<SplashScreen> splash = SplashScreen::ShowSplash(frame.get(), *profile);
    QVERIFY(splash);
    // The version and status texts start at x 442, y 90 and y 115.
    QVERIFY(splash->width() > 442 + 100 && splash->height() > 115 + 20);
    splash->close();
    QTRY_VERIFY(!splash);
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
