/*
 * Tests how MapPack locates, reads and refuses the bitmaps of a map pack, and how the folder check
 * and the folder dialog describe a bad folder. WritePackFile writes pack files into temporary
 * folders, optionally cut to a byte count, and a ProfileStore in another temporary folder holds
 * the setting that names the file. Each test opens a zoom step, may extract a view, damages or
 * rewrites the file, then checks the result, the message and what the profile keeps.
 */
#include "MapPackFiles.h"
#include "common/ProfileStore.h"
#include "map/MapPack.h"
#include "map/MapPackDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kStep = 3; // 768 x 512, the smallest step
// An uncompressed 8-bit bitmap: a 14-byte file header, a 40-byte info header, 256 palette entries
// of 4 bytes, then one byte per pixel; 768 is a multiple of 4, so rows carry no padding and the
// total is 394294 bytes.
constexpr qint64 kStepFileBytes = 14 + 40 + 256 * 4 + 768 * 512;

QString PackFile(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("vellum8.bmp"));
}

} // namespace

// How the map windows find, read and refuse the map pack's files.
class TestMapPackLoad : public QObject {
    Q_OBJECT

private slots:
    void bareNamesAreTakenFromTheProfileFolder();
    void fileCutShortWhileShownIsRefused();
    void fileReplacedWhileShownIsReadAgain();
    void damagedFilesAreDescribedAndTheFolderForgotten_data();
    void damagedFilesAreDescribedAndTheFolderForgotten();
    void folderProblems_data();
    void folderProblems();
    void dialogRefusesAFolderWithoutAPack();
};

void TestMapPackLoad::bareNamesAreTakenFromTheProfileFolder() {
    QTemporaryDir profileDir;
    QTemporaryDir elsewhere;
    QVERIFY(WritePackFile(PackFile(profileDir), 768, 512));
    ProfileStore profile(profileDir.filePath(QStringLiteral("Vantor.ini")));
    QVERIFY(profile.WriteString(QStringLiteral("Maps"), QStringLiteral("Map8to1"),
                                QStringLiteral("vellum8.bmp")));
    const QString previous = QDir::currentPath();
    // With the working directory moved elsewhere, a bare name resolved against it would miss the
    // file; only resolving it against the profile's folder finds it.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    MapPack pack(profile);
    QString message;
    const MapPack::OpenResult result = pack.Open(kStep, message);
    // Restored before any check, since a failing QCOMPARE returns at once and would leave the
    // working directory changed.
    QDir::setCurrent(previous);
    QCOMPARE(result, MapPack::OpenResult::Opened);
    QCOMPARE(pack.FileName(kStep), PackFile(profileDir));
    // The setting keeps the bare name, so the profile folder can move.
    QCOMPARE(profile.GetString(QStringLiteral("Maps"), QStringLiteral("Map8to1")),
             QStringLiteral("vellum8.bmp"));
}

// A map pack overwritten while a map shows it (cp over the folder first cuts each file to
// nothing): reading its rows must not crash, and the damaged file is refused.
void TestMapPackLoad::fileCutShortWhileShownIsRefused() {
    QTemporaryDir packDir;
    QTemporaryDir profileDir;
    QVERIFY(WritePackFile(PackFile(packDir), 768, 512));
    ProfileStore profile(profileDir.filePath(QStringLiteral("Vantor.ini")));
    MapPack pack(profile);
    pack.SetFolder(packDir.path());
    QString message;
    QCOMPARE(pack.Open(kStep, message), MapPack::OpenResult::Opened);
    QImage view(200, 100, QImage::Format_RGB32);
    QVERIFY(pack.Extract(kStep, {0, 400}, view));

    // 200000 bytes leave 198922 bytes of pixels after the 1078 bytes of headers and palette, room
    // for 259 of the 512 rows; rows are stored bottom-up, so the bottom rows read above survive
    // and row 0 does not.
    QVERIFY(QFile::resize(PackFile(packDir), 200000));
    view.fill(Qt::white);
    QVERIFY(!pack.Extract(kStep, {0, 0}, view)); // row 0 lies at the file's end
    // A failed read is expected to blank the view: the white fill gives way to black at least at
    // its first pixel.
    QCOMPARE(view.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(pack.Open(kStep, message), MapPack::OpenResult::Invalid);
    QVERIFY2(
        message.contains(
            QStringLiteral("vellum8.bmp is cut short: it holds 200000 of the %1 bytes").arg(kStepFileBytes)),
        qPrintable(message));
    QVERIFY(!pack.Extract(kStep, {0, 0}, view));
}

void TestMapPackLoad::fileReplacedWhileShownIsReadAgain() {
    QTemporaryDir packDir;
    QVERIFY(WritePackFile(PackFile(packDir), 768, 512));
    // No folder is set and the profile lives in the pack's own folder, so the pack file is found
    // beside the profile.
    ProfileStore profile(packDir.filePath(QStringLiteral("Vantor.ini")));
    MapPack pack(profile);
    QString message;
    QCOMPARE(pack.Open(kStep, message), MapPack::OpenResult::Opened);
    QImage view(8, 8, QImage::Format_RGB32);
    QVERIFY(pack.Extract(kStep, {10, 10}, view));
    QCOMPARE(view.pixel(0, 0), PackColour(10, 10));

    // Another pack of the same size: every palette entry inverted.
    QFile file(PackFile(packDir));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Seeking past the two headers reaches the palette; inverting every byte keeps the file's size
    // and layout but changes each colour.
    QVERIFY(file.seek(14 + 40));
    QByteArray palette = file.read(256 * 4);
    for (char& byte : palette)
        byte = char(~byte);
    QVERIFY(file.seek(14 + 40));
    QCOMPARE(file.write(palette), palette.size());
    // With the size unchanged, the modification time is pushed 5 seconds ahead so the rewritten
    // file differs from the open one in time as well as content, even if both writes fall in the
    // same second.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();

    QCOMPARE(pack.Open(kStep, message), MapPack::OpenResult::Opened);
    QVERIFY(pack.Extract(kStep, {10, 10}, view));
    QCOMPARE(view.pixel(0, 0), qRgb(255 - 20, 20, 255 - 7));
}

void TestMapPackLoad::damagedFilesAreDescribedAndTheFolderForgotten_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("cutTo");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut short")
        << QSize(768, 512) << qint64(100000)
        << QStringLiteral("is cut short: it holds 100000 of the %1 bytes").arg(kStepFileBytes);
    // 30 bytes stop inside the 54 bytes of the two headers.
    QTest::newRow("cut inside the header")
        << QSize(768, 512) << qint64(30) << QStringLiteral("is cut short: it holds 30 of the");
    QTest::newRow("empty") << QSize(768, 512) << qint64(0)
                           << QStringLiteral("is cut short: it holds 0 of the");
    // A cut of -1 writes the file whole; the fault here is a 512-wide bitmap where step 3 needs
    // 768.
    QTest::newRow("wrong size") << QSize(512, 512) << qint64(-1)
                                << QStringLiteral(
                                       "is the wrong picture for this zoom step: it is 512 x 512 pixels "
                                       "with 8 bits per pixel, and the step needs an uncompressed 8-bit "
                                       "bitmap of 768 x 512 pixels.");
}

// Saying "Read error 1" and keeping the folder had every Overview (Ctrl+U) repeat the message.
void TestMapPackLoad::damagedFilesAreDescribedAndTheFolderForgotten() {
    QFETCH(QSize, size);
    QFETCH(qint64, cutTo);
    QFETCH(QString, message);
    QTemporaryDir packDir;
    QTemporaryDir profileDir;
    QVERIFY(WritePackFile(PackFile(packDir), size.width(), size.height(), cutTo));
    ProfileStore profile(profileDir.filePath(QStringLiteral("Vantor.ini")));
    MapPack pack(profile);
    pack.SetFolder(packDir.path());
    QString said;
    QCOMPARE(pack.Open(kStep, said), MapPack::OpenResult::Invalid);
    QVERIFY2(said.startsWith(QDir::toNativeSeparators(PackFile(packDir))), qPrintable(said));
    QVERIFY2(said.contains(message), qPrintable(said));
    // The next attempt asks for a folder instead of repeating the message.
    QCOMPARE(profile.GetString(QStringLiteral("Maps"), QStringLiteral("Map8to1")),
             QStringLiteral("vellum8.bmp"));
    // The name falls back to the bare file in the profile's folder, where nothing was written, so
    // the next Open reports Missing instead of Invalid.
    QCOMPARE(pack.FileName(kStep), PackFile(profileDir));
    QCOMPARE(pack.Open(kStep, said), MapPack::OpenResult::Missing);
}

void TestMapPackLoad::folderProblems_data() {
    QTest::addColumn<QStringList>("files"); // written whole, of the right size
    QTest::addColumn<QString>("damaged");   // written cut short
    QTest::addColumn<QString>("problem");   // empty: the folder will do
    const QStringList three = {"vellum2.bmp", "vellum4.bmp", "vellum8.bmp"};
    QTest::newRow("whole pack") << (QStringList{"vellum.bmp"} + three) << QString() << QString();
    // The 1:1 file is optional: the three smaller steps alone make a usable folder.
    QTest::newRow("without the 1:1 step") << three << QString() << QString();
    QTest::newRow("no pack") << QStringList() << QString()
                             << "holds no map pack: vellum2.bmp, vellum4.bmp and vellum8.bmp are not there.";
    QTest::newRow("part of a pack") << QStringList{"vellum8.bmp"} << QString()
                                    << "holds only part of a map pack: vellum2.bmp, vellum4.bmp are missing.";
    QTest::newRow("one file cut short") << QStringList{"vellum2.bmp", "vellum8.bmp"} << "vellum4.bmp"
                                        << "vellum4.bmp is cut short";
}

void TestMapPackLoad::folderProblems() {
    QFETCH(QStringList, files);
    QFETCH(QString, damaged);
    QFETCH(QString, problem);
    QTemporaryDir packDir;
    const auto write = [&](const QString& name, qint64 cutTo) {
        // The index in this list is the zoom step, 0 for the 1:1 file up to 3, so each file gets
        // that step's width and height.
        const int step = QStringList{"vellum.bmp", "vellum2.bmp", "vellum4.bmp", "vellum8.bmp"}.indexOf(name);
        return WritePackFile(packDir.filePath(name), MapPack::StepWidth(step), MapPack::StepHeight(step),
                             cutTo);
    };
    for (const QString& name : files)
        QVERIFY(write(name, -1));
    // 5000 bytes fall far short of even the smallest step's 394294.
    if (!damaged.isEmpty())
        QVERIFY(write(damaged, 5000));
    const QString said = MapPack::FolderProblem(packDir.path());
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

void TestMapPackLoad::dialogRefusesAFolderWithoutAPack() {
    QTemporaryDir empty;
    MapPackDialog dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>()->setText(empty.path());
    // OK on a folder without a pack must leave the dialog open and unaccepted, with the problem in
    // a visible plain-text label.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QLabel* problem = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("holds no map pack")))
            problem = label;
    QVERIFY(problem);
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestMapPackLoad)
#include "tst_mappackload.moc"
