#include "image/JpegReader.h"

#include "image/Bitmap.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr standard; // first member: libjpeg passes a pointer to it back to the handlers
    std::jmp_buf escape;
};

// libjpeg's own fatal handler would end the process; jump back to Decode instead. Warnings
// (stray bytes before a marker, data that ends early) keep the standard handling: the picture
// is decoded as far as it goes.
[[noreturn]] void EscapeOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void DiscardMessage(j_common_ptr) {}

QList<QRgb> GreyRamp() {
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(i, i, i));
    return palette;
}

QList<QRgb> QuantisedColours(const jpeg_decompress_struct& info) {
    QList<QRgb> palette;
    for (int i = 0; i < info.actual_number_of_colors; ++i)
        palette.append(qRgb(info.colormap[0][i], info.colormap[1][i], info.colormap[2][i]));
    return palette;
}

// No object with a destructor lives in this frame, so a jump back to setjmp skips none;
// the temporaries of each full expression are gone before libjpeg is called again.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& bytes, Bitmap& picture,
            qint64 maxPixels) {
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&info, TRUE);
    if (qint64(info.image_width) > kMaxBitmapSide || qint64(info.image_height) > kMaxBitmapSide ||
        qint64(info.image_width) * info.image_height > maxPixels)
        return false;

    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey) {
        info.out_color_space = JCS_RGB;
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = 128;
    }
    jpeg_start_decompress(&info);
    if (info.output_components != 1 || !picture.Create(int(info.output_width), int(info.output_height), 8,
                                                       grey ? GreyRamp() : QuantisedColours(info)))
        return false;

    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.Row(int(info.output_height - 1 - info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool ReadJpeg(const QByteArray& bytes, Bitmap& picture, qint64 maxPixels) {
    picture.Empty();
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info); // lets jpeg_destroy_decompress run even if creation failed
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    // As with the library's standard handling, only fatal errors refuse the file: a warning
    // (stray bytes before a marker, data cut short) still gives the picture as far as it goes.
    errors.standard.error_exit = EscapeOnError;
    errors.standard.output_message = DiscardMessage;
    const bool decoded = Decode(info, errors, bytes, picture, maxPixels);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        picture.Empty();
    return decoded;
}
