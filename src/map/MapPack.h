#pragma once
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class ProfileStore;

// The map pack: one 8-bit bottom-up bitmap file per zoom step (1:1, 2:1, 4:1, 8:1), named by
// the settings Map1to1 .. Map8to1. Each file is mapped read-only when first used and checked
// against the size its step needs, so no read can leave its pixel data.
class MapPack {
public:
    enum class OpenResult { Opened, Missing, Invalid };

    explicit MapPack(ProfileStore& profile);
    ~MapPack();

    QString FileName(int index) const { return names[index]; }
    // Points every name into `folder` ("vellum.bmp" .. "vellum8.bmp") and writes the settings.
    void SetFolder(const QString& folder);
    // Whether the 1:1 file could be opened when last tried.
    bool HasFullSize() const { return fullSize; }
    void CheckFullSize();

    // Maps the file of a step; `message` says what is wrong with an invalid one.
    OpenResult Open(int index, QString& message);
    // Expands the part of the step's map whose upper-left pixel is `origin` through the palette
    // into `target` (which keeps its size); what lies outside the map is black.
    bool Extract(int index, QPoint origin, QImage& target) const;

    static int StepWidth(int index) { return 6144 >> index; }
    static int StepHeight(int index) { return 4096 >> index; }

private:
    struct Step {
        QFile file;
        const uchar* pixels = nullptr; // the bottom row
        qsizetype rowBytes = 0;
        QList<QRgb> palette;
    };
    ProfileStore& profile;
    std::array<QString, 4> names;
    std::array<std::unique_ptr<Step>, 4> steps;
    bool fullSize = false;
};
