#pragma once
#include <QImage>
#include <QStringList>
#include <QWidget>

class ProfileStore;

// The picture shown over the main frame while the program starts. It closes after a few
// seconds or at the first key or mouse-button press anywhere in the program.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDisplayMs = 2750;

    // Shows the picture that SplashScreenJPEG names, centred and owned by the main frame.
    // Returns nullptr, without a message, when the file is missing or not a picture. While a
    // splash is open, returns that one.
    static SplashScreen* ShowSplash(QWidget* mainWindow, ProfileStore& profile);

    // Where a relative file name is looked for, in order: the working directory, the program's
    // folder, the installed data folder and the resources folder of the source tree.
    static QStringList SearchFolders();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SplashScreen(QWidget* mainWindow, QImage picture);
    void CloseSplash();

    QImage picture;
};
