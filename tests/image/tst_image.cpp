#include "image/Bitmap.h"
#include "image/JpegReader.h"
#include "image/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cstring>

namespace {

QByteArray Fixture(const char* name) {
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray WithU32(QByteArray bytes, int offset, quint32 value) {
    qToLittleEndian<quint32>(value, bytes.data() + offset);
    return bytes;
}

QByteArray WithU16(QByteArray bytes, int offset, quint16 value) {
    qToLittleEndian<quint16>(value, bytes.data() + offset);
    return bytes;
}

bool ReadDib(const QByteArray& bytes, Bitmap& dib, QString& message) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return dib.Read(buffer, message);
}

// A bitmap file as Qt's own reader decodes it, for comparing pixels.
QImage ReferencePixels(const QByteArray& bmp) {
    return QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestImage : public QObject {
    Q_OBJECT

private slots:
    void readsAndWritesBitmapFiles_data();
    void readsAndWritesBitmapFiles();
    void refusesBadBitmapFiles_data();
    void refusesBadBitmapFiles();
    void attachUsesPackedMemoryInPlace();
    void drawStretchesBottomUpRows();
    void reservedByteOf32BitPixelsIsNotAlpha();
    void readsColourJpegQuantised();
    void readsGreyJpegWithGreyRamp();
    void readsJpegsWithWarnings_data();
    void readsJpegsWithWarnings();
    void refusesBadJpegs_data();
    void refusesBadJpegs();
    void fileTypeFromExtension_data();
    void fileTypeFromExtension();
    void imageReaderUsesGivenType();
};

// Fixtures written by ImageMagick (BMP3, uncompressed).
void TestImage::readsAndWritesBitmapFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("colourEntries");
    QTest::addColumn<int>("imageSize");

    const QByteArray eightBit = Fixture("b8.bmp");
    QTest::newRow("1 bit, 33 wide: 8-byte rows") << Fixture("b1.bmp") << 33 << 5 << 1 << 2 << 8 * 5;
    QTest::newRow("4 bit") << Fixture("b4.bmp") << 7 << 3 << 4 << 16 << 4 * 3;
    QTest::newRow("8 bit") << eightBit << 16 << 16 << 8 << 256 << 16 * 16;
    QTest::newRow("8 bit, colours used 0") << WithU32(eightBit, 46, 0) << 16 << 16 << 8 << 256 << 16 * 16;
    QTest::newRow("24 bit: no colour table") << Fixture("b24.bmp") << 5 << 3 << 24 << 0 << 16 * 3;
}

void TestImage::readsAndWritesBitmapFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, colourEntries);
    QFETCH(int, imageSize);

    Bitmap dib;
    QString message;
    QVERIFY2(ReadDib(file, dib, message), qPrintable(message));
    QCOMPARE(dib.Width(), width);
    QCOMPARE(dib.Height(), height);
    QCOMPARE(dib.BitsPerPixel(), bits);
    QCOMPARE(dib.ColourEntries(), colourEntries);
    QCOMPARE(dib.Palette().isEmpty(), colourEntries == 0);
    QCOMPARE(dib.ImageSize(), imageSize);
    const QImage expected = ReferencePixels(file);
    QVERIFY(!expected.isNull());
    QCOMPARE(dib.ToQImage().convertToFormat(QImage::Format_RGB32), expected);

    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QVERIFY(dib.Write(written, message));
    QCOMPARE(ReferencePixels(written.data()), expected);
    Bitmap again;
    QVERIFY(ReadDib(written.data(), again, message));
    QCOMPARE(again.ColourEntries(), colourEntries);
    QCOMPARE(again.ToQImage(), dib.ToQImage());
}

void TestImage::refusesBadBitmapFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("Invalid bitmap file");
    const QString readError = QStringLiteral("Read error 1");
    const QByteArray good = Fixture("b4.bmp"); // 7 x 3, 16 colours, pixels at 118
    QTest::newRow("empty") << QByteArray() << QStringLiteral("read error 1");
    QTest::newRow("short file header") << good.left(13) << QStringLiteral("read error 1");
    QTest::newRow("signature") << QByteArray("BX") + good.mid(2) << invalid;
    QTest::newRow("text file") << QByteArray("Hello, this is not a picture at all\n") << invalid;
    QTest::newRow("width 0") << WithU32(good, 18, 0) << invalid;
    QTest::newRow("negative height") << WithU32(good, 22, quint32(-3)) << invalid;
    QTest::newRow("huge width") << WithU32(good, 18, 0x7FFFFFFF) << invalid;
    QTest::newRow("too many pixels") << WithU32(WithU32(good, 18, 16384), 22, 16384) << invalid;
    QTest::newRow("bits per pixel 7") << WithU16(good, 28, 7) << invalid;
    QTest::newRow("compressed") << WithU32(good, 30, 2) << invalid;
    QTest::newRow("17 colours in 4 bits") << WithU32(good, 46, 17) << invalid;
    QTest::newRow("colour count overflow") << WithU32(good, 46, 0xFFFFFFFF) << invalid;
    QTest::newRow("image size below rows") << WithU32(good, 34, 4) << invalid;
    QTest::newRow("header size past offset") << WithU32(good, 14, 2000) << invalid;
    QTest::newRow("offset before info header") << WithU32(good, 10, 20) << invalid;
    QTest::newRow("offset cuts colour table") << WithU32(good, 10, 54 + 4) << invalid;
    QTest::newRow("offset far outside") << WithU32(good, 10, 0xFFFFFFF0) << invalid;
    QTest::newRow("offset past end") << WithU32(good, 10, 1000) << readError;
    QTest::newRow("truncated colour table") << good.left(60) << readError;
    QTest::newRow("truncated rows") << good.chopped(1) << readError;
}

void TestImage::refusesBadBitmapFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    Bitmap dib;
    QVERIFY(dib.Create(2, 2, 8, {qRgb(1, 2, 3)}));
    QString shown;
    QVERIFY(!ReadDib(file, dib, shown));
    QCOMPARE(shown, message);
    QVERIFY(dib.IsEmpty());
    QCOMPARE(dib.Width(), 0);
    QVERIFY(dib.ToQImage().isNull());
}

void TestImage::attachUsesPackedMemoryInPlace() {
    const QByteArray file = Fixture("b8.bmp");
    const QByteArray packed = QByteArray::fromRawData(file.constData() + 14, file.size() - 14);
    Bitmap dib;
    QVERIFY(dib.Attach(packed));
    QCOMPARE(dib.ColourEntries(), 256);
    QCOMPARE(std::as_const(dib).Row(0), reinterpret_cast<const uchar*>(file.constData()) + 1078);
    QCOMPARE(dib.ToQImage().convertToFormat(QImage::Format_RGB32), ReferencePixels(file));

    QVERIFY(!dib.Attach(packed.chopped(1)));
    QVERIFY(dib.IsEmpty());
    QString message;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(!dib.Write(buffer, message));
    QCOMPARE(message, QStringLiteral("write error"));
}

void TestImage::drawStretchesBottomUpRows() {
    Bitmap dib;
    QVERIFY(dib.Create(1, 2, 8, {qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    dib.Row(1)[0] = 1; // the top row

    QImage canvas(10, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    Bitmap().Draw(painter, canvas.rect());
    QCOMPARE(canvas.pixel(5, 5), qRgb(255, 255, 255));
    dib.Draw(painter, QRect(0, 0, 10, 20));
    painter.end();
    QCOMPARE(canvas.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(canvas.pixel(9, 9), qRgb(0, 0, 255));
    QCOMPARE(canvas.pixel(0, 10), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(9, 19), qRgb(255, 0, 0));
}

void TestImage::reservedByteOf32BitPixelsIsNotAlpha() {
    Bitmap dib;
    QVERIFY(dib.Create(1, 1, 32, {}));
    QCOMPARE(dib.ColourEntries(), 0);
    const uchar pixel[] = {0x30, 0x20, 0x10, 0x00}; // blue, green, red, reserved
    std::memcpy(dib.Row(0), pixel, sizeof pixel);
    QCOMPARE(dib.ToQImage().pixel(0, 0), qRgb(0x10, 0x20, 0x30));
}

// colour.jpg: red grows from left to right, green from top to bottom.
void TestImage::readsColourJpegQuantised() {
    Bitmap picture;
    QVERIFY(ReadJpeg(Fixture("colour.jpg"), picture));
    QCOMPARE(picture.Width(), 32);
    QCOMPARE(picture.Height(), 32);
    QCOMPARE(picture.BitsPerPixel(), 8);
    QVERIFY(picture.ColourEntries() > 16);
    QVERIFY(picture.ColourEntries() <= 128);

    const QImage image = picture.ToQImage();
    QVERIFY(qRed(image.pixel(0, 0)) < 40 && qGreen(image.pixel(0, 0)) < 40);
    QVERIFY(qRed(image.pixel(31, 0)) > 215 && qGreen(image.pixel(31, 0)) < 40);
    QVERIFY(qRed(image.pixel(0, 31)) < 40 && qGreen(image.pixel(0, 31)) > 215);
}

// grey.jpg: white at the top, black at the bottom.
void TestImage::readsGreyJpegWithGreyRamp() {
    Bitmap picture;
    QVERIFY(ReadJpeg(Fixture("grey.jpg"), picture));
    QCOMPARE(picture.Width(), 24);
    QCOMPARE(picture.Height(), 16);
    QCOMPARE(picture.BitsPerPixel(), 8);
    QCOMPARE(picture.ColourEntries(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(picture.Palette().at(i), qRgb(i, i, i));
    QVERIFY(picture.Row(picture.Height() - 1)[0] > 230);
    QVERIFY(picture.Row(0)[0] < 25);
}

void TestImage::refusesBadJpegs_data() {
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray colour = Fixture("colour.jpg");
    QByteArray huge = colour;
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    qToBigEndian<quint16>(60000, huge.data() + frame + 5);
    qToBigEndian<quint16>(60000, huge.data() + frame + 7);
    QByteArray noSize = colour;
    qToBigEndian<quint16>(0, noSize.data() + frame + 7);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture\0with a NUL", 24);
    QTest::newRow("bitmap") << Fixture("b8.bmp");
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8", 2);
    QTest::newRow("60000 x 60000") << huge;
    QTest::newRow("width 0") << noSize;
}

// Data that libjpeg only warns about is read, as far as it goes.
void TestImage::readsJpegsWithWarnings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole"); // every pixel as in the intact file
    const QByteArray colour = Fixture("colour.jpg");
    const qsizetype scan = colour.indexOf("\xFF\xDA");
    QVERIFY(scan > 0);
    QTest::newRow("stray bytes before a marker")
        << QByteArray(colour).insert(scan, "\x12\x34\x56", 3) << true;
    QTest::newRow("cut short") << colour.left(colour.size() * 3 / 4) << false;
}

void TestImage::readsJpegsWithWarnings() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    Bitmap picture;
    QVERIFY(ReadJpeg(bytes, picture));
    Bitmap intact;
    QVERIFY(ReadJpeg(Fixture("colour.jpg"), intact));
    QCOMPARE(picture.Width(), intact.Width());
    QCOMPARE(picture.Height(), intact.Height());
    for (int y = 0; whole && y < intact.Height(); ++y)
        QCOMPARE(QByteArrayView(picture.Row(y), picture.Width()),
                 QByteArrayView(intact.Row(y), intact.Width()));
}

void TestImage::refusesBadJpegs() {
    QFETCH(QByteArray, bytes);
    Bitmap picture;
    QVERIFY(picture.Create(2, 2, 8, {qRgb(1, 2, 3)}));
    QVERIFY(!ReadJpeg(bytes, picture));
    QVERIFY(picture.IsEmpty());
}

void TestImage::fileTypeFromExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("jpg") << "splash.jpg" << 1;
    QTest::newRow("JPG") << "SPLASH.JPG" << 1;
    QTest::newRow("Bmp") << "vellum.Bmp" << 0;
    QTest::newRow("gif") << "a.gif" << 2;
    QTest::newRow("xpm") << "a.xpm" << 3;
    QTest::newRow("png after other dots") << "a.b.PNG" << 4;
    QTest::newRow("unknown") << "vantor.v24" << -1;
    QTest::newRow("jpeg") << "a.jpeg" << -1;
    QTest::newRow("no dot") << "bmp" << -1;
    QTest::newRow("trailing dot") << "a." << -1;
    QTest::newRow("dot in folder") << "maps.jpg/vellum" << -1;
}

void TestImage::fileTypeFromExtension() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(Picture::FileType(name), type);
}

void TestImage::imageReaderUsesGivenType() {
    QTemporaryDir dir;
    const QString splash = dir.filePath(QStringLiteral("vantor.v24"));
    QFile file(splash);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Fixture("colour.jpg"));
    file.close();

    const Picture byType(splash, ImageTypeJpeg);
    QVERIFY(byType.IsValid());
    QCOMPARE(byType.Width(), 32);
    QCOMPARE(byType.Height(), 32);
    QVERIFY(byType.Palette().size() <= 128);
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    byType.Draw(painter, QPoint(8, 8));
    painter.end();
    QCOMPARE(canvas.copy(8, 8, 32, 32), byType.ToQImage().convertToFormat(QImage::Format_RGB32));

    const Picture byName(splash); // ".v24" has no reader
    QVERIFY(!byName.IsValid());
    QCOMPARE(byName.Width(), 0);

    const Picture bitmap(QFINDTESTDATA("data/b24.bmp"));
    QVERIFY(bitmap.IsValid());
    QCOMPARE(bitmap.Width(), 5);

    for (const QString& missing : {dir.filePath(QStringLiteral("none.jpg")), QFINDTESTDATA("data/b24.bmp")}) {
        const Picture unreadable(missing, ImageTypeJpeg);
        QVERIFY(!unreadable.IsValid());
        QCOMPARE(unreadable.Height(), 0);
    }
}

QTEST_MAIN(TestImage)
#include "tst_image.moc"
