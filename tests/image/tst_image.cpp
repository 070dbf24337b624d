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

// A bitmap file written field by field, for the kinds the fixtures do not cover.
struct BmpWriter {
    int headerSize = 40; // 12 writes an OS/2 core header with 3-byte colour entries
    int width = 0;
    int height = 0; // negative for rows stored top-down
    int bits = 8;
    int compression = 0;
    QList<quint32> masks; // after a 40-byte header, inside a longer one
    QList<QRgb> palette;
    QByteArray pixels;
    quint32 imageSize = 0;

    QByteArray File() const {
        QByteArray info(qMax(headerSize, 40), '\0');
        auto* h = reinterpret_cast<uchar*>(info.data());
        qToLittleEndian<quint32>(headerSize, h);
        if (headerSize == 12) {
            qToLittleEndian<quint16>(width, h + 4);
            qToLittleEndian<quint16>(height, h + 6);
            qToLittleEndian<quint16>(1, h + 8);
            qToLittleEndian<quint16>(bits, h + 10);
        } else {
            qToLittleEndian<qint32>(width, h + 4);
            qToLittleEndian<qint32>(height, h + 8);
            qToLittleEndian<quint16>(1, h + 12);
            qToLittleEndian<quint16>(bits, h + 14);
            qToLittleEndian<quint32>(compression, h + 16);
            qToLittleEndian<quint32>(imageSize, h + 20);
            qToLittleEndian<quint32>(palette.size(), h + 32);
        }
        info.truncate(headerSize);
        QByteArray maskBytes(masks.size() * 4, '\0');
        for (int i = 0; i < masks.size(); ++i)
            qToLittleEndian<quint32>(masks[i], maskBytes.data() + 4 * i);
        if (headerSize > 40)
            info.replace(40, maskBytes.size(), maskBytes);
        else
            info += maskBytes;
        for (QRgb colour : palette) {
            info += char(qBlue(colour));
            info += char(qGreen(colour));
            info += char(qRed(colour));
            if (headerSize != 12)
                info += '\0';
        }
        QByteArray file("BM");
        file += QByteArray(12, '\0');
        qToLittleEndian<quint32>(14 + info.size() + pixels.size(), file.data() + 2);
        qToLittleEndian<quint32>(14 + info.size(), file.data() + 10);
        return file + info + pixels;
    }
};

QList<QRgb> SixteenColours() {
    QList<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours.append(qRgb(i * 16, 255 - i * 16, i * 5));
    return colours;
}

// A picture from rows written top row first, one hexadecimal colour index per pixel.
QImage IndexedPicture(const QList<QRgb>& palette, const QStringList& rows) {
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, palette[rows[y].mid(x, 1).toInt(nullptr, 16)]);
    return image;
}

// A picture from rows of true colours, top row first.
QImage ColourPicture(const QList<QList<QRgb>>& rows) {
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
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
    void readsEveryKindOfBitmapFile_data();
    void readsEveryKindOfBitmapFile();
    void refusesBadBitmapFiles_data();
    void refusesBadBitmapFiles();
    void attachUsesPackedMemoryInPlace();
    void drawStretchesBottomUpRows();
    void reservedByteOf32BitPixelsIsNotAlpha();
    void readsColourJpegQuantised();
    void readsGreyJpegWithGreyRamp();
    void jpegWarningsAreNotFatal();
    void refusesBadJpegs_data();
    void refusesBadJpegs();
    void fileTypeFromExtension_data();
    void fileTypeFromExtension();
    void imageReaderUsesGivenType();
};

// Fixtures written by ImageMagick: uncompressed ones (BMP3), and the same pictures run-length
// encoded, with OS/2 core headers and as V5 colour-mask pixels; Qt's reader gives the reference.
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
    QTest::newRow("RLE8") << Fixture("rle8.bmp") << 16 << 16 << 8 << 256 << 16 * 16;
    QTest::newRow("OS/2 core header, 8 bit") << Fixture("os2_8.bmp") << 16 << 16 << 8 << 256 << 16 * 16;
    QTest::newRow("OS/2 core header, 24 bit") << Fixture("os2_24.bmp") << 5 << 3 << 24 << 0 << 16 * 3;
    QTest::newRow("V5 header, 32-bit colour masks") << Fixture("v5_32.bmp") << 5 << 3 << 24 << 0 << 16 * 3;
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

void TestImage::readsEveryKindOfBitmapFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    const QList<QRgb> colours = SixteenColours();
    BmpWriter rle8{40, 6, 4, 8, 1, {}, colours, {}};
    rle8.pixels = QByteArray::fromHex("0301 0003020304 00 0000" // 111234, absolute run padded
                                      "0205 00020201"           // 55, then 2 right and 1 up
                                      "0206 0000"               // 66 at the fifth pixel
                                      "0807 0001 0509");        // run cut at the row's end; end of bitmap
    QTest::newRow("RLE8: runs, absolute run, end of line, delta, end of bitmap")
        << rle8.File() << IndexedPicture(colours, {"777777", "000066", "550000", "111234"});

    BmpWriter cut{40, 6, 2, 8, 1, {}, colours, QByteArray::fromHex("0402 0005 0809")};
    QTest::newRow("RLE8 file ending inside an absolute run")
        << cut.File() << IndexedPicture(colours, {"000000", "222289"});
    cut.pixels = QByteArray::fromHex("0301 0000 0204 0000");
    cut.imageSize = 5;
    QTest::newRow("RLE8 stream cut by its image size")
        << cut.File() << IndexedPicture(colours, {"000000", "111000"});

    BmpWriter rle4{40, 8, 2, 4, 2, {}, colours, {}};
    rle4.pixels = QByteArray::fromHex("0512 0003 3450 0000" // 12121 then 345
                                      "00020100 0005ABCDE000 02FF 0001");
    QTest::newRow("RLE4: alternating nibbles, odd absolute runs")
        << rle4.File() << IndexedPicture(colours, {"0ABCDEFF", "12121345"});

    BmpWriter topDown8{40, 3, -2, 8, 0, {}, colours, QByteArray::fromHex("01020300 04050600")};
    QTest::newRow("top-down 8 bit") << topDown8.File() << IndexedPicture(colours, {"123", "456"});
    BmpWriter topDown24{40, 1, -2, 24, 0, {}, {}, QByteArray::fromHex("30201000 60504000")};
    QTest::newRow("top-down 24 bit") << topDown24.File()
                                     << ColourPicture({{qRgb(0x10, 0x20, 0x30)}, {qRgb(0x40, 0x50, 0x60)}});

    // Narrow channels repeat their bits: 5-bit 16 is 132, 6-bit 32 is 130.
    BmpWriter rgb565{40, 4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, QByteArray::fromHex("00F8E0071F001084")};
    QTest::newRow("5-6-5 masks after a 40-byte header")
        << rgb565.File()
        << ColourPicture({{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(132, 130, 132)}});
    BmpWriter rgb555{
        108, 2, -2, 16, 3, {0x7C00, 0x03E0, 0x001F}, {}, QByteArray::fromHex("007C1042 0080E003")};
    QTest::newRow("5-5-5 masks, V4 header, top-down")
        << rgb555.File()
        << ColourPicture({{qRgb(255, 0, 0), qRgb(132, 132, 132)}, {qRgb(0, 0, 0), qRgb(0, 255, 0)}});
    BmpWriter wide{124, 2, 1, 32, 3, {0x000003FF, 0x000FFC00, 0x3FF00000}, {}, {}};
    wide.pixels = QByteArray::fromHex("FF030800 FF004000"); // (1023, 512, 0) and (255, 0, 4) of 10 bits
    QTest::newRow("10-bit masks, red lowest, V5 header")
        << wide.File() << ColourPicture({{qRgb(255, 128, 0), qRgb(63, 0, 1)}});

    const QList<QRgb> two = {qRgb(10, 20, 30), qRgb(200, 100, 50)};
    BmpWriter core{12, 3, 2, 1, 0, {}, two, QByteArray::fromHex("A0000000 40000000")};
    QTest::newRow("OS/2 core header, 1 bit") << core.File() << IndexedPicture(two, {"010", "101"});
}

void TestImage::readsEveryKindOfBitmapFile() {
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);

    Bitmap dib;
    QString message;
    QVERIFY2(ReadDib(file, dib, message), qPrintable(message));
    QCOMPARE(dib.ToQImage().convertToFormat(QImage::Format_RGB32), expected);
    // What was read is written back as a plain bottom-up bitmap.
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QVERIFY(dib.Write(written, message));
    QCOMPARE(ReferencePixels(written.data()), expected);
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
    QTest::newRow("lowest height") << WithU32(good, 22, 0x80000000) << invalid;
    QTest::newRow("top-down run-length rows") << WithU32(WithU32(good, 22, quint32(-3)), 30, 2) << invalid;
    QTest::newRow("huge width") << WithU32(good, 18, 0x7FFFFFFF) << invalid;
    QTest::newRow("too many pixels") << WithU32(WithU32(good, 18, 16384), 22, 16384) << invalid;
    QTest::newRow("bits per pixel 7") << WithU16(good, 28, 7) << invalid;
    QTest::newRow("JPEG inside") << WithU32(good, 30, 4) << invalid;
    QTest::newRow("RLE8 in a 4-bit picture") << WithU32(good, 30, 1) << invalid;
    QTest::newRow("colour masks in a 4-bit picture") << WithU32(good, 30, 3) << invalid;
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

    const QByteArray pixels(16, '\0');
    QTest::newRow("mask with a hole")
        << BmpWriter{40, 2, 2, 16, 3, {0xF00F, 0x00F0, 0}, {}, pixels}.File() << invalid;
    QTest::newRow("masks overlap") << BmpWriter{40, 2, 2, 16, 3, {0xF800, 0x0FE0, 0x1F}, {}, pixels}.File()
                                   << invalid;
    QTest::newRow("mask wider than the pixel")
        << BmpWriter{40, 2, 2, 16, 3, {0x1F0000, 0x07E0, 0x1F}, {}, pixels}.File() << invalid;
    QTest::newRow("colour masks in 48 bits")
        << BmpWriter{40, 2, 2, 48, 3, {0xFF0000, 0xFF00, 0xFF}, {}, pixels}.File() << invalid;
    QTest::newRow("colour masks in 24 bits")
        << BmpWriter{40, 2, 2, 24, 3, {0xFF0000, 0xFF00, 0xFF}, {}, pixels}.File() << invalid;
    QTest::newRow("masks cut off by the offset")
        << BmpWriter{40, 2, 2, 16, 3, {0xF800}, {}, pixels}.File() << invalid;
    QTest::newRow("core header, 16 bits") << BmpWriter{12, 2, 2, 16, 0, {}, {}, pixels}.File() << invalid;
    QTest::newRow("core header, colour table cut by the offset")
        << BmpWriter{12, 2, 2, 4, 0, {}, SixteenColours().first(15), pixels}.File() << invalid;
    QTest::newRow("20-byte header") << BmpWriter{20, 2, 2, 8, 0, {}, {}, pixels}.File() << invalid;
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

// Like the library's standard handler, only fatal errors refuse a picture.
void TestImage::jpegWarningsAreNotFatal() {
    const QByteArray grey = Fixture("grey.jpg");
    Bitmap clean;
    QVERIFY(ReadJpeg(grey, clean));

    QByteArray stray = grey;
    const qsizetype frame = stray.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    stray.insert(frame, "\x12\x34\x56");
    Bitmap picture;
    QVERIFY(ReadJpeg(stray, picture));
    QCOMPARE(picture.ToQImage(), clean.ToQImage());

    // Data that ends early is shown as far as it goes.
    const qsizetype scan = grey.indexOf("\xFF\xDA");
    QVERIFY(scan > 0);
    QVERIFY(ReadJpeg(grey.left((scan + grey.size()) / 2 + 8), picture));
    QCOMPARE(picture.Width(), clean.Width());
    QCOMPARE(picture.Height(), clean.Height());
    const int top = picture.Height() - 1;
    QVERIFY(std::memcmp(picture.Row(top), clean.Row(top), picture.Width()) == 0);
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
