// Writes the cloth map: a 638 x 628 parchment chart with the sextant grid, its labels and a
// compass rose, as an 8-bit bottom-up bitmap with a 256-colour palette. Everything is computed
// from integer hashes and fixed shapes, so every run writes the same bytes.
#include <QFile>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int kWidth = 638, kHeight = 628;
constexpr int kWorldWidth = 5000, kWorldHeight = 4096;
// Palette: 0..191 parchment from dark to light, then the inks.
constexpr int kParchmentShades = 192;
enum Ink { Brown = 192, Grid, Red, Gold, Dark, Pale };

struct Rgb {
    int r, g, b;
};

std::array<Rgb, 256> MakePalette() {
    std::array<Rgb, 256> palette{};
    const Rgb dark{120, 88, 52}, light{246, 231, 194};
    for (int i = 0; i < kParchmentShades; ++i) {
        const double t = double(i) / (kParchmentShades - 1);
        palette[i] = {int(dark.r + (light.r - dark.r) * t), int(dark.g + (light.g - dark.g) * t),
                      int(dark.b + (light.b - dark.b) * t)};
    }
    palette[Brown] = {74, 50, 28};
    palette[Grid] = {150, 112, 72};
    palette[Red] = {156, 44, 32};
    palette[Gold] = {196, 150, 60};
    palette[Dark] = {40, 28, 18};
    palette[Pale] = {250, 240, 214};
    return palette;
}

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise in 0..1 on a lattice of `cell` pixels.
double Noise(int x, int y, int cell, uint32_t seed) {
    const int cx = x / cell, cy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    auto corner = [&](int i, int j) { return (Hash(cx + i, cy + j, seed) & 0xffff) / 65535.0; };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    void Set(int x, int y, int index) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            pixels[size_t(y) * kWidth + x] = uint8_t(index);
    }
    void HLine(int x0, int x1, int y, int index) {
        for (int x = x0; x <= x1; ++x)
            Set(x, y, index);
    }
    void VLine(int x, int y0, int y1, int index) {
        for (int y = y0; y <= y1; ++y)
            Set(x, y, index);
    }
    // Every other pixel, like a pencilled line.
    void DottedHLine(int y, int index) {
        for (int x = 0; x < kWidth; x += 2)
            Set(x, y, index);
    }
    void DottedVLine(int x, int index) {
        for (int y = 0; y < kHeight; y += 2)
            Set(x, y, index);
    }
};

// A 5 x 7 font for the grid labels: digits, N, S, E, W and the degree sign, one row per byte.
const std::array<uint8_t, 7>* Glyph(char c) {
    static const std::array<uint8_t, 7> digits[10] = {
        {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},  {14, 17, 1, 2, 4, 8, 31},
        {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2}, {31, 16, 30, 1, 1, 17, 14},
        {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},   {14, 17, 17, 14, 17, 17, 14},
        {14, 17, 17, 15, 1, 2, 12}};
    static const std::array<uint8_t, 7> n{17, 25, 21, 19, 17, 17, 17}, s{15, 16, 16, 14, 1, 1, 30},
        e{31, 16, 16, 30, 16, 16, 31}, w{17, 17, 17, 21, 21, 21, 10}, degree{12, 18, 18, 12, 0, 0, 0};
    switch (c) {
    case 'N':
        return &n;
    case 'S':
        return &s;
    case 'E':
        return &e;
    case 'W':
        return &w;
    case '*':
        return &degree;
    default:
        return c >= '0' && c <= '9' ? &digits[c - '0'] : nullptr;
    }
}

void DrawText(Canvas& canvas, int x, int y, const char* text, int index) {
    for (; *text; ++text, x += 6) {
        const auto* glyph = Glyph(*text);
        if (!glyph)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if ((*glyph)[row] & (16 >> col))
                    canvas.Set(x + col, y + row, index);
    }
}

bool InTriangle(double px, double py, const double* a, const double* b, const double* c) {
    auto side = [&](const double* p, const double* q) {
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0]);
    };
    const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

void DrawParchment(Canvas& canvas) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double v = 0.55 * Noise(x, y, 97, 1) + 0.3 * Noise(x, y, 31, 2) + 0.15 * Noise(x, y, 7, 3);
            // Fibres: faint horizontal streaks.
            v += 0.06 * (Noise(x, y * 9, 23, 4) - 0.5);
            // Darker towards the edges, as old paper is.
            const double dx = (x - kWidth / 2.0) / (kWidth / 2.0), dy = (y - kHeight / 2.0) / (kHeight / 2.0);
            v = 0.35 + 0.6 * v - 0.35 * std::pow(std::max(std::abs(dx), std::abs(dy)), 4);
            canvas.Set(x, y, std::clamp(int(v * kParchmentShades), 0, kParchmentShades - 1));
        }
}

int ToPixelX(double worldX) {
    return int(worldX * kWidth / kWorldWidth);
}
int ToPixelY(double worldY) {
    return int(worldY * kHeight / kWorldHeight);
}

// Meridians and parallels every 30 degrees of the sextant, labelled at the map's edges.
void DrawGrid(Canvas& canvas) {
    char text[16];
    for (int degrees = -90; degrees <= 240; degrees += 30) {
        const int x = ToPixelX(1323.0 + degrees * 60 * 3632.0 / 15322.0);
        if (x < 0 || x >= kWidth)
            continue;
        canvas.DottedVLine(x, Grid);
        if (x > kWidth - 40)
            continue; // no room for the label
        const int shown = degrees > 180 ? 360 - degrees : std::abs(degrees);
        const char letter = degrees == 0 ? 0 : (degrees < 0 || degrees > 180 ? 'W' : 'E');
        std::snprintf(text, sizeof text, "%d*%c", shown, letter);
        DrawText(canvas, x + 3, 10, text, Brown);
        DrawText(canvas, x + 3, kHeight - 18, text, Brown);
    }
    for (int degrees = -150; degrees <= 240; degrees += 30) {
        const int y = ToPixelY((degrees * 60 + 8562.855946983) * 2867.0 / 15118.0);
        if (y < 0 || y >= kHeight)
            continue;
        canvas.DottedHLine(y, Grid);
        if (y < 20 || y > kHeight - 30)
            continue; // too near the top and bottom labels
        const char letter = degrees == 0 ? 0 : (degrees < 0 ? 'N' : 'S');
        std::snprintf(text, sizeof text, "%d*%c", std::abs(degrees), letter);
        DrawText(canvas, 10, y + 3, text, Brown);
        DrawText(canvas, kWidth - 40, y + 3, text, Brown);
    }
}

// An eight-pointed star in two inks with rings, north marked.
void DrawCompassRose(Canvas& canvas, int cx, int cy, int radius) {
    for (int y = cy - radius - 2; y <= cy + radius + 2; ++y)
        for (int x = cx - radius - 2; x <= cx + radius + 2; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (std::abs(d - radius * 0.82) < 0.7 || std::abs(d - radius * 0.9) < 0.5)
                canvas.Set(x, y, Brown);
        }
    for (int point = 0; point < 8; ++point) {
        const double angle = point * M_PI / 4;
        const double length = point % 2 ? radius * 0.62 : radius;
        const double waist = radius * (point % 2 ? 0.1 : 0.16);
        const double tip[2] = {cx + std::sin(angle) * length, cy - std::cos(angle) * length};
        const double centre[2] = {double(cx), double(cy)};
        const double left[2] = {cx + std::sin(angle - M_PI / 2) * waist,
                                cy - std::cos(angle - M_PI / 2) * waist};
        const double right[2] = {cx + std::sin(angle + M_PI / 2) * waist,
                                 cy - std::cos(angle + M_PI / 2) * waist};
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (InTriangle(x + 0.5, y + 0.5, tip, centre, left))
                    canvas.Set(x, y, point == 0 ? Red : Dark);
                else if (InTriangle(x + 0.5, y + 0.5, tip, centre, right))
                    canvas.Set(x, y, point == 0 ? Gold : Pale);
            }
    }
    DrawText(canvas, cx - 2, cy - radius - 11, "N", Red);
}

void DrawFrame(Canvas& canvas) {
    for (int inset : {2, 5}) {
        canvas.HLine(inset, kWidth - 1 - inset, inset, Brown);
        canvas.HLine(inset, kWidth - 1 - inset, kHeight - 1 - inset, Brown);
        canvas.VLine(inset, inset, kHeight - 1 - inset, Brown);
        canvas.VLine(kWidth - 1 - inset, inset, kHeight - 1 - inset, Brown);
    }
}

QByteArray EncodeBitmap(const Canvas& canvas, const std::array<Rgb, 256>& palette) {
    const int rowBytes = (kWidth + 3) / 4 * 4;
    const int pixelOffset = 14 + 40 + 256 * 4;
    QByteArray file(pixelOffset + rowBytes * kHeight, '\0');
    auto* bytes = reinterpret_cast<uchar*>(file.data());
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(quint32(file.size()), bytes + 2);
    qToLittleEndian<quint32>(pixelOffset, bytes + 10);
    uchar* info = bytes + 14;
    qToLittleEndian<quint32>(40, info);
    qToLittleEndian<qint32>(kWidth, info + 4);
    qToLittleEndian<qint32>(kHeight, info + 8);
    qToLittleEndian<quint16>(1, info + 12);
    qToLittleEndian<quint16>(8, info + 14);
    qToLittleEndian<quint32>(quint32(rowBytes * kHeight), info + 20);
    qToLittleEndian<quint32>(256, info + 32);
    for (int i = 0; i < 256; ++i) {
        uchar* entry = info + 40 + i * 4;
        entry[0] = uchar(palette[i].b);
        entry[1] = uchar(palette[i].g);
        entry[2] = uchar(palette[i].r);
    }
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&canvas.pixels[size_t(y) * kWidth], kWidth,
                    bytes + pixelOffset + (kHeight - 1 - y) * rowBytes);
    return file;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clothmap OUTPUT.bmp\n");
        return 2;
    }
    Canvas canvas;
    DrawParchment(canvas);
    DrawGrid(canvas);
    DrawCompassRose(canvas, 480, 530, 52);
    DrawFrame(canvas);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(EncodeBitmap(canvas, MakePalette())) < 0) {
        std::fprintf(stderr, "clothmap: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
