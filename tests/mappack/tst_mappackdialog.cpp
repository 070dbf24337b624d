#include "SyntheticGame.h"
#include "mappack/MapPackMaker.h"
#include "mappack/MapPackMakerDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers the next message box with OK and hands back its text and icon. Polls from the event
// loop instead of waiting inside a handler, which would block the progress dialog's own loop.
void AnswerMessageBox(QString* text, QMessageBox::Icon* icon, Qt::TextFormat* format) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, text, icon, format] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        *icon = box->icon();
        *format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
        poll->deleteLater();
    });
    poll->start(20);
}

QPushButton* MakeButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Make"))
            return button;
    return nullptr;
}

SyntheticWorld GrassWorld() {
    SyntheticWorld world;
    world.land = [](int, int) { return LandCell{1, 0}; };
    world.radar[1] = 0x0200;
    return world;
}

} // namespace

class MapPackDialogTest : public QObject {
    Q_OBJECT

private slots:
    void makesThePackFromTheOfferedFolder();
    void failureKeepsTheDialogOpen();
};

void MapPackDialogTest::makesThePackFromTheOfferedFolder() {
    QTemporaryDir game;
    QTemporaryDir out;
    QVERIFY(WriteGame(game.path(), GrassWorld(), MapForm::Packaged));
    MapPackMakerDialog dialog(out.path(), {game.path(), QStringLiteral("/elsewhere")});
    QCOMPARE(dialog.findChild<QComboBox*>()->currentText(), QDir::toNativeSeparators(game.path()));

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    AnswerMessageBox(&text, &icon, &format);
    MakeButton(dialog)->click();
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(icon == QMessageBox::Information, qPrintable(text));
    QVERIFY(text.contains(QDir::toNativeSeparators(out.path())));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Files().size(), 4);
    for (int step = 0; step < 4; ++step)
        QCOMPARE(dialog.Files()[step], QDir(out.path()).filePath(kMapPackFileNames[step]));
}

void MapPackDialogTest::failureKeepsTheDialogOpen() {
    QTemporaryDir game; // holds no game files
    QTemporaryDir out;
    MapPackMakerDialog dialog(out.path(), {});
    dialog.show();
    QVERIFY(!MakeButton(dialog)->isEnabled()); // nothing chosen yet
    dialog.findChild<QComboBox*>()->setCurrentText(game.path());
    QVERIFY(MakeButton(dialog)->isEnabled());

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    AnswerMessageBox(&text, &icon, &format);
    MakeButton(dialog)->click();
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY2(text.contains(QStringLiteral("map0.mul")), qPrintable(text));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Files().isEmpty());
    QVERIFY(QDir(out.path()).isEmpty());
}

QTEST_MAIN(MapPackDialogTest)
#include "tst_mappackdialog.moc"
