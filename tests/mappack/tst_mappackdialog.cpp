/*
 * Tests the map pack maker dialog by writing a synthetic game to a temporary folder, offering that
 * folder to the dialog and clicking Make while a timer answers the message box that reports the
 * outcome. One test checks a successful report and the four pack paths the dialog hands back; the
 * other checks that a missing map file gives a warning and leaves nothing written or accepted.
 */
#include "SyntheticGame.h"
#include "common/Facets.h"
#include "mappack/MapPackMaker.h"
#include "mappack/MapPackMakerDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Matches the caption with its mnemonic ampersand and returns null when no button carries it.
QPushButton* MakeButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Make"))
            return button;
    return nullptr;
}

// The defaults of no icon and automatic format make a message box that never appeared fail the
// checks on icon and format.
struct Answer {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

// Clicks "Make" and answers the message box that follows with OK. Polls from the event loop
// instead of waiting inside a handler, which would block the progress dialog's own loop.
Answer MakeAndAnswer(QDialog& dialog) {
    Answer answer;
    QTimer poll;
    // Ticks before the box opens do nothing; stopping the timer before clicking OK keeps a later
    // tick from reading another box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer = {box->text(), box->icon(), box->textFormat()};
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    // The answer is read as soon as this click returns, so the box must be shown and closed within
    // it.
    MakeButton(dialog)->click();
    return answer;
}

SyntheticWorld GrassWorld() {
    SyntheticWorld world;
    // The lambda ignores its coordinates, so every cell of the world holds the same LandCell.
    world.land = [](int, int) { return LandCell{1, 0}; };
    world.radar[1] = 0x0200;
    return world;
}

} // namespace

class TestMapPackDialog : public QObject {
    Q_OBJECT

private slots:
    void makesThePackFromTheOfferedFolder();
    void failureKeepsTheDialogOpen();
};

void TestMapPackDialog::makesThePackFromTheOfferedFolder() {
    QTemporaryDir game;
    QTemporaryDir out;
    QVERIFY(WriteGame(game.path(), GrassWorld(), MapForm::Packaged));
    MapPackMakerDialog dialog(out.path(), {game.path(), QStringLiteral("/elsewhere")});
    QCOMPARE(dialog.findChild<QComboBox*>()->currentText(), QDir::toNativeSeparators(game.path()));

    const Answer answer = MakeAndAnswer(dialog);
    QCOMPARE(answer.format, Qt::PlainText);
    QVERIFY2(answer.icon == QMessageBox::Information, qPrintable(answer.text));
    QVERIFY(answer.text.contains(QDir::toNativeSeparators(out.path())));
    QVERIFY(!answer.text.contains(QStringLiteral("land alone")));
    // The game holds map0 alone: Trammel is drawn from it, and the player learns why.
    QVERIFY2(answer.text.contains(QStringLiteral("for Felucca")) && answer.text.contains(QStringLiteral("Trammel.")),
             qPrintable(answer.text));
    QVERIFY(answer.text.contains(QStringLiteral("one map for Felucca and Trammel")));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // One file per zoom step, steps 0 to 3, each named for facet 0 and placed in the output
    // folder.
    QCOMPARE(dialog.Files().size(), 4);
    for (int step = 0; step < 4; ++step)
        QCOMPARE(dialog.Files()[step], QDir(out.path()).filePath(FacetPackFileName(0, step)));
}

void TestMapPackDialog::failureKeepsTheDialogOpen() {
    QTemporaryDir game; // holds no game files
    QTemporaryDir out;
    MapPackMakerDialog dialog(out.path(), {});
    dialog.show();
    QVERIFY(!MakeButton(dialog)->isEnabled()); // nothing chosen yet
    // An empty folder is enough to enable Make; what it holds is judged only when Make runs.
    dialog.findChild<QComboBox*>()->setCurrentText(game.path());
    QVERIFY(MakeButton(dialog)->isEnabled());

    const Answer answer = MakeAndAnswer(dialog);
    QCOMPARE(answer.format, Qt::PlainText);
    QCOMPARE(answer.icon, QMessageBox::Warning);
    QVERIFY2(answer.text.contains(QStringLiteral("map0.mul")), qPrintable(answer.text));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Files().isEmpty());
    // The failed make leaves no partial pack in the output folder.
    QVERIFY(QDir(out.path()).isEmpty());
}

QTEST_MAIN(TestMapPackDialog)
#include "tst_mappackdialog.moc"
