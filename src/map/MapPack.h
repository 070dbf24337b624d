#pragma once
#include "common/Facets.h"
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class ProfileStore;

// The map pack: one 8-bit bottom-up bitmap file per zoom step (1:1, 2:1, 4:1, 8:1) and facet.
// Felucca's files are named by the settings Map1to1 .. Map8to1 (a name without a folder is taken
// from the profile's folder); the other facets' files sit beside Map1to1's ("vellum-trammel.bmp"
// ...), each step the facet's size divided by its factor.
// Each file is checked against the size its step needs when first used, and its rows are read
// from the file, never from a memory mapping: a file that is cut short or replaced while a map
// shows it gives short reads, not a crash, and is checked again before it is used further.
class MapPack {
public:
    enum class OpenResult { Opened, Missing, Invalid };

    explicit MapPack(ProfileStore& profile);
    ~MapPack();

    QString FileName(int index, int facet = 0) const;
    // Points every name into `folder` ("vellum.bmp" .. "vellum8.bmp") and writes the settings.
    void SetFolder(const QString& folder);
    // Whether the 1:1 file could be opened when last tried.
    bool HasFullSize() const { return fullSize; }
    void CheckFullSize();

    // Opens the file of a step, or checks again one that changed on disk since. An invalid
    // Felucca file makes the pack forget its folder (the names go back to their defaults), so
    // that the next use asks for another one; `message` says in words what is wrong with it.
    OpenResult Open(int index, QString& message, int facet = 0);
    // Expands the part of the step's map whose upper-left pixel is `origin` through the palette
    // into `target` (which keeps its size); what lies outside the map is black. False when the
    // step is not open or the file ended early (what it lacks is black; Open checks it again).
    bool Extract(int index, QPoint origin, QImage& target, int facet = 0) const;

    // What keeps `folder` from serving as the map pack, in words; empty when it will do. The
    // 1:1 file may be left out.
    static QString FolderProblem(const QString& folder);

    static int StepWidth(int index, int facet = 0) { return kFacets[facet].width >> index; }
    static int StepHeight(int index, int facet = 0) { return kFacets[facet].height >> index; }

private:
    struct Step {
        QFile file;
        qint64 pixelOffset = 0; // of the bottom row
        qsizetype rowBytes = 0;
        QList<QRgb> palette;
        qint64 size = 0; // size and time of change when opened, to notice a replaced file
        QDateTime modified;
        bool cutShort = false; // a read ended early
    };
    static OpenResult OpenStep(const QString& path, int index, int facet, Step& step, QString& message);
    bool Changed(const Step& step) const;
    void ForgetFolder();
    void CloseAll();

    ProfileStore& profile;
    std::array<QString, 4> names;
    std::array<std::array<std::unique_ptr<Step>, 4>, kFacetCount> steps; // by facet and step
    bool fullSize = false;
};
