// Paints a 1920 x 1080 map view in the overview style with 1,000 moving members (labels, trails
// of five, vectors, dots, quick marks) and prints milliseconds per frame, the time of each
// layer, the memory held, and the time to pan across the whole 1:1 map.
#include "chat/ChannelState.h"
#include "chat/ChatServices.h"
#include "chat/QueryWindows.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "image/Bitmap.h"
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "map/MapView.h"
#include "map/MapWindows.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {
constexpr int kMembers = 1000;
constexpr int kFrames = 300;
constexpr QSize kViewSize(1920, 1080);

// Everything the channel and the view talk to, doing nothing.
struct StandIns : LineSender, ConnectionInfo, MapWindows, QueryWindows, ChatEnvironment, Prompts {
    bool SendLine(const QByteArray&) override { return true; }
    bool IsConnected() const override { return true; }
    bool IsRegistered() const override { return true; }
    QByteArray ServerText() const override { return {}; }
    QByteArray CurrentNick() const override { return "player0"; }
    void OpenChannelMap(const QByteArray&) override {}
    void CloseChannelMaps(const QByteArray&) override {}
    void ShowOverlay(const QByteArray&, const QByteArray&) override {}
    bool HasQueryWindow(const QByteArray&) override { return false; }
    bool CreateQueryWindow(const QByteArray&) override { return false; }
    void AddQueryLine(const QByteArray&, const QByteArray&) override {}
    void RenameQueryWindow(const QByteArray&, const QByteArray&) override {}
    bool DebugMode() const override { return false; }
    void ForcePositionReport() override {}
    QByteArray ShardName(int) const override { return {}; }
    void MessageBox(const QString& text, const QString&) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

// The most memory the process has held, in kB.
long PeakResidentKb() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

// A map-pack step with a pattern of bands, so the background is not one flat colour.
bool WriteStep(const QString& path, int index) {
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(40 + i / 2, 60 + i / 3, 30 + i / 4));
    const int width = MapPack::StepWidth(index), height = MapPack::StepHeight(index);
    Bitmap bitmap;
    if (!bitmap.Create(width, height, 8, palette))
        return false;
    for (int y = 0; y < height; ++y) {
        uchar* row = bitmap.Row(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar(((x << index) / 37 + (y << index) / 53) & 0xff);
    }
    QFile file(path);
    QString message;
    return file.open(QIODevice::WriteOnly) && bitmap.Write(file, message);
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (int index = 0; index < 4; ++index)
        if (!WriteStep(dir.filePath(QLatin1String(kMapPackFiles[index].fallback)), index)) {
            std::fprintf(stderr, "cannot write the map pack\n");
            return 1;
        }

    StandIns standIns;
    AppSettings settings;
    settings.LengthofTrails = 5;
    ProfileStore profile(dir.filePath("Vantor.ini"));
    profile.WriteInt("Maps", "MapStyle", OverviewStyle);
    ChannelState channel("#bench", ChannelServices{&standIns, &standIns, &standIns, &standIns, &standIns,
                                                   &settings, &profile});
    MapPack pack(profile);
    pack.SetFolder(dir.path());
    // No status bar: the mouse never moves here.
    MapServices services{&settings,
                         &profile,
                         &standIns,
                         nullptr,
                         [] { return 0; },
                         [](int) {},
                         [](int, int) {},
                         [](QWidget*) { return QString(); },
                         [](QWidget*, QString&) { return false; }};
    MapWindowShared shared;
    MapView view(channel, pack, services, shared);
    view.resize(kViewSize);
    view.SetZoom(0); // 2:1, the view covers 3840 x 2160 world units
    view.RequestRedraw();

    QRandomGenerator random(7);
    for (int i = 0; i < kMembers; ++i) {
        const QByteArray nick = "player" + QByteArray::number(i);
        channel.HandleChannelEvent("joini " + nick + " desc \r");
        ChannelMember* member = channel.FindMember(nick);
        member->foreground = random.generate() & 0xffffff;
        if (i % 4 == 0) {
            member->markerX = 200 + random.bounded(3600);
            member->markerY = 200 + random.bounded(1900);
            member->markerText = nick + "'s Marker";
        }
        const int x = 100 + random.bounded(3700), y = 100 + random.bounded(2000);
        for (int step = 0; step < 6; ++step)
            channel.OnMemberPosition(nick, x + step * 6, y + step * 4, 0, 0);
    }

    QImage frame(kViewSize, QImage::Format_RGB32);
    std::vector<double> cpuMs;
    // Wall-clock milliseconds of one paint; its processor time goes to cpuMs, which shows what
    // other processes on a busy machine took from the wall-clock figure.
    auto paintFrame = [&] {
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        QPainter painter(&frame);
        view.PaintMap(painter, frame.rect());
        painter.end();
        cpuMs.push_back(ThreadCpuMs() - cpuStart);
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> frameMs;
    std::vector<MapLayerTimes> layers(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        for (const auto& member : channel.Members())
            channel.OnMemberPosition(member->nick, member->position.x + random.bounded(-8, 9),
                                     member->position.y + random.bounded(-8, 9), 0, 0);
        view.SetLayerTimes(&layers[f]);
        frameMs.push_back(paintFrame());
    }
    view.SetLayerTimes(nullptr);
    auto layerMedian = [&](double MapLayerTimes::*layer) {
        std::vector<double> values;
        for (const MapLayerTimes& times : layers)
            values.push_back(times.*layer);
        return Median(values);
    };
    std::printf("map view %dx%d, overview at 2:1, %d moving members, trails of 5, vectors, %d quick marks\n",
                kViewSize.width(), kViewSize.height(), kMembers, kMembers / 4);
    std::printf(
        "frame: min %.2f ms, median %.2f ms (target under 8 ms), %d frames; processor time median %.2f ms\n",
        *std::min_element(frameMs.begin(), frameMs.end()), Median(frameMs), kFrames, Median(cpuMs));
    std::printf(
        "layers (median ms): background %.2f, prepare %.2f, marks %.2f, trails+vectors %.2f, dots %.2f, "
        "labels %.2f, overlay %.2f\n",
        layerMedian(&MapLayerTimes::background), layerMedian(&MapLayerTimes::prepare),
        layerMedian(&MapLayerTimes::marks), layerMedian(&MapLayerTimes::trails),
        layerMedian(&MapLayerTimes::dots), layerMedian(&MapLayerTimes::labels),
        layerMedian(&MapLayerTimes::overlay));
    std::printf("label sprites cached: %lld\n", static_cast<long long>(view.Sprites().LabelCount()));

    // Pan across the whole 1:1 map at mid height, 64 image pixels a frame, as a drag would.
    view.SetZoom(1);
    const int half = view.zoom.viewportWidth / 2;
    std::vector<double> panMs;
    QElapsedTimer pan;
    pan.start();
    for (int x = half; x <= view.zoom.mapWidth - half; x += 64) {
        view.zoom.requestedX = x;
        view.zoom.requestedY = view.zoom.mapHeight / 2;
        panMs.push_back(paintFrame());
    }
    std::printf(
        "pan across the 1:1 map (6144 pixels, 64 a frame): %.0f ms for %zu frames, median %.2f ms a frame\n",
        pan.nsecsElapsed() / 1e6, panMs.size(), Median(panMs));
    std::printf("memory: peak resident %ld kB (mapped map-pack pages count while touched)\n",
                PeakResidentKb());
    return 0;
}
