#include "landmarks/LandmarkShare.h"
#include "landmarks/MarkerFile.h"

#include <QBuffer>
#include <cstdlib>

// Reads the input as a marker file and as a shared landmark's action text. Every marker read
// must lie on its facet, be written back as one line that reads back the same, and a file
// must never yield more markers than it has lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const MarkerFileResult result = ReadMarkerFile(file);
    if (result.items.size() > bytes.count('\n') + 1 || result.items.size() > kMaxMarkers)
        abort();
    for (const Landmark& marker : result.items) {
        if (!IsOnFacet(marker.facet, marker.x, marker.y))
            abort();
        const QByteArray line = MarkerLine(marker);
        if (line.contains('\n'))
            abort();
        QBuffer again;
        again.setData(line);
        again.open(QIODevice::ReadOnly);
        const MarkerFileResult reread = ReadMarkerFile(again);
        if (reread.items.size() != 1 || !(reread.items[0] == marker))
            abort();
    }

    if (const std::optional<Landmark> shared = ParseLandmarkShare(bytes)) {
        if (!IsOnFacet(shared->facet, shared->x, shared->y) || ParseLandmarkShare(LandmarkShareAction(*shared)) != shared)
            abort();
    }
    return 0;
}
