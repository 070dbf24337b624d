// Paints map views in the overview style with moving members (labels placed, trails of five,
// vectors, dots, quick marks) and prints: a wheel step and a drag step at 1920 x 1080 with 1,000
// members, sent as real events; a pan across the whole 1:1 map and the memory the program has
// needed up to then; a 3840 x 2160 frame with 5,000 members at a fractional zoom and the time of
// each layer; label placement for those 5,000; and a 1920 x 1080 frame with 20,000 landmarks in
// view and 1,000 members.
#include "chat/ChannelState.h"
#include "chat/ChatServices.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "image/Bitmap.h"
#include "landmarks/LandmarkStore.h"
#include "map/MapLabelPlacer.h"
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "map/MapView.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include "net/MapWindows.h"
#include "net/QueryWindows.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int kFrames = 120;
struct BenchRun;
void BenchLandmarks(BenchRun& run);
constexpr int kSteps = 60;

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

// The memory the process holds now, in kB.
long ResidentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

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

// The processor time of every thread: the frame is drawn on all cores.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median over the frames of one layer's time.
double LayerMedian(const std::vector<MapLayerTimes>& frames, double MapLayerTimes::*layer) {
    std::vector<double> values;
    for (const MapLayerTimes& times : frames)
        values.push_back(times.*layer);
    return Median(values);
}

void PrintLayers(const std::vector<MapLayerTimes>& frames) {
    auto median = [&](double MapLayerTimes::*layer) { return LayerMedian(frames, layer); };
    std::printf("layers (processor time of all threads, median ms): background %.2f, prepare and place %.2f, "
                "record %.2f, draw %.2f, edge arrows and overlay %.2f\n",
                median(&MapLayerTimes::background), median(&MapLayerTimes::prepare), median(&MapLayerTimes::record),
                median(&MapLayerTimes::draw), median(&MapLayerTimes::overlay));
}

// What the cases share: the channel, the pack and the view's services, and how members join,
// move and a frame is painted.
struct BenchRun {
    ChannelState& channel;
    MapPack& pack;
    MapServices& services;
    MapWindowShared& shared;
    QTemporaryDir& dir;
    std::function<void(int count, QRect area)> joinMembers;
    std::function<void()> moveMembers;
    std::function<double(MapView& view, QImage& frame)> paintFrame;
    std::function<std::unique_ptr<MapView>(QSize size, double scale, QPointF centre)> openView;
};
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
    // No status bar: the mouse moves only with a button held here.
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
    QRandomGenerator random(7);
    // Members spread over a world area of `area`, a quarter of them with a quick mark.
    auto joinMembers = [&](int count, QRect area) {
        for (int i = 0; i < count; ++i) {
            const QByteArray nick = "player" + QByteArray::number(i);
            channel.HandleChannelEvent("joini " + nick + " desc \r");
            ChannelMember* member = channel.FindMember(nick);
            member->foreground = random.generate() & 0xffffff;
            if (i % 4 == 0) {
                member->markerX = area.left() + random.bounded(area.width());
                member->markerY = area.top() + random.bounded(area.height());
                member->markerText = nick + "'s Marker";
            }
            const int x = area.left() + random.bounded(area.width()),
                      y = area.top() + random.bounded(area.height());
            for (int step = 0; step < 6; ++step)
                channel.OnMemberPosition(nick, x + step * 6, y + step * 4, 0, 0);
        }
    };
    auto moveMembers = [&] {
        for (const auto& member : channel.Members())
            channel.OnMemberPosition(member->nick, member->position.x + random.bounded(-8, 9),
                                     member->position.y + random.bounded(-8, 9), 0, 0);
    };

    std::vector<double> cpuMs;
    // Wall-clock milliseconds of one paint; its processor time goes to cpuMs, which shows what
    // other processes on a busy machine took from the wall-clock figure.
    auto paintFrame = [&](MapView& view, QImage& frame) {
        QElapsedTimer timer;
        const double cpuStart = CpuMs();
        timer.start();
        QPainter painter(&frame);
        view.PaintMap(painter, frame.rect());
        painter.end();
        cpuMs.push_back(CpuMs() - cpuStart);
        return timer.nsecsElapsed() / 1e6;
    };

    // A view of the channel's map at a size, scale and centre, ready for its first paint.
    auto openView = [&](QSize size, double scale, QPointF centre) {
        auto view = std::make_unique<MapView>(channel, pack, services, shared);
        view->resize(size);
        view->ShowWorld(scale, centre);
        view->RequestRedraw();
        return view;
    };

    // 1920 x 1080, 1,000 members: a wheel notch and a drag step, each sent as real events and
    // followed by the paint they cause.
    {
        const QSize size(1920, 1080);
        joinMembers(1000, QRect(1000, 800, 3000, 2000));
        const std::unique_ptr<MapView> opened = openView(size, 0.5, {2500, 1800});
        MapView& view = *opened;
        QImage frame(size, QImage::Format_RGB32);
        paintFrame(view, frame);
        std::vector<double> wheelMs, dragMs;
        const QPointF pointer(700, 400);
        for (int f = 0; f < kSteps; ++f) {
            moveMembers();
            QElapsedTimer timer;
            timer.start();
            QWheelEvent wheel(pointer, view.mapToGlobal(pointer), {}, QPoint(0, f % 8 < 4 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &wheel);
            paintFrame(view, frame);
            wheelMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        QPointF at(900, 500);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        for (int f = 0; f < kSteps; ++f) {
            moveMembers();
            at += QPointF(f % 20 < 10 ? 13 : -13, 7 * (f % 2 ? 1 : -1));
            QElapsedTimer timer;
            timer.start();
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &move);
            paintFrame(view, frame);
            dragMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("1920x1080, 1000 members: wheel step median %.2f ms, drag step median %.2f ms (targets "
                    "under 16 ms)\n",
                    Median(wheelMs), Median(dragMs));

        // Pan across the whole 1:1 map at mid height, 64 pixels a frame, as a drag would.
        view.ShowWorld(1, {960, 2048});
        paintFrame(view, frame);
        std::vector<double> panMs;
        QElapsedTimer pan;
        pan.start();
        while (view.viewport.Centre().x() < 6144 - 961) {
            view.viewport.PanBy({-64, 0});
            view.update();
            panMs.push_back(paintFrame(view, frame));
        }
        std::printf(
            "pan across the 1:1 map (6144 pixels, 64 a frame): %.0f ms for %zu frames, median %.2f ms a "
            "frame; %lld tiles cached\n",
            pan.nsecsElapsed() / 1e6, panMs.size(), Median(panMs),
            static_cast<long long>(view.Tiles().Count()));
        // Taken before the 4K frames below, which hold more for their own size: this is what a
        // program showing the 1:1 pack at 1920 x 1080 needs at most.
        std::printf("memory: resident %ld kB while the 1:1 map is shown at 1920x1080, peak so far %ld kB "
                    "(target under 150 MB with the 1:1 pack shown)\n",
                    ResidentKb(), PeakResidentKb());
    }
    // 3840 x 2160, 5,000 members, between the 2:1 and the 1:1 step.
    {
        const QSize size(3840, 2160);
        channel.ClearMembers();
        cpuMs.clear(); // the processor time of these frames alone
        joinMembers(5000, QRect(200, 200, 5400, 3600));
        const std::unique_ptr<MapView> opened = openView(size, 0.6, {3072, 2048});
        MapView& view = *opened;
        QImage frame(size, QImage::Format_RGB32);
        std::vector<double> frameMs;
        std::vector<MapLayerTimes> layers(kFrames);
        paintFrame(view, frame);
        for (int f = 0; f < kFrames; ++f) {
            moveMembers();
            view.SetLayerTimes(&layers[f]);
            frameMs.push_back(paintFrame(view, frame));
        }
        view.SetLayerTimes(nullptr);
        std::printf("map view %dx%d, overview at scale %.2f, 5000 moving members, trails of 5, vectors, "
                    "1250 quick marks\n",
                    size.width(), size.height(), view.viewport.Scale());
        std::printf(
            "frame: min %.2f ms, median %.2f ms (target under 8 ms), %d frames; processor time median "
            "%.2f ms\n",
            *std::min_element(frameMs.begin(), frameMs.end()), Median(frameMs), kFrames, Median(cpuMs));
        PrintLayers(layers);
        std::printf("label sprites cached: %lld\n", static_cast<long long>(view.Sprites().LabelCount()));

        // Placement alone, of the labels the view placed (members and quick marks).
        const MapScene& scene = view.Scene();
        std::vector<double> placeMs;
        MapLabelPlacer placer;
        for (int f = 0; f < 50; ++f) {
            std::vector<MapLabel> labels = scene.labels;
            QElapsedTimer timer;
            timer.start();
            placer.Place(labels, QRect(QPoint(), size), [](int, int count) { return 14 + 7 * (count > 9); });
            placeMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("label placement: %zu labels, median %.2f ms (target under 2 ms for 5000 members)\n",
                    scene.labels.size(), Median(placeMs));
    }

    BenchRun run{channel, pack, services, shared, dir, joinMembers, moveMembers, paintFrame, openView};
    BenchLandmarks(run);
    std::printf("memory: peak resident %ld kB over the whole run, 3840x2160 frames included\n", PeakResidentKb());
    return 0;
}

namespace {
// 1920 x 1080 at half the 1:1 scale with 20,000 landmarks of every icon and 1,000 moving
// members in view: the landmarks go through the store, the layer and the label placement as in
// the program.
void BenchLandmarks(BenchRun& run) {
    const QSize size(1920, 1080);
    const QRect area(1000, 800, 3840, 2160); // what the view shows at scale 0.5
    const QString csv = run.dir.filePath(QStringLiteral("bench-landmarks.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the marker file\n");
            return;
        }
        const char* icons[] = {"bank", "moongate", "dungeon", "mine", "house", "shop", "shrine",
                               "healer", "dock", "town", "camp", "gate", "unknown"};
        const char* colours[] = {"red", "green", "blue", "yellow", "purple", "orange", "white", "#40c0ff"};
        QRandomGenerator random(11);
        for (int i = 0; i < 20000; ++i)
            file.write(QByteArray::number(area.left() + random.bounded(area.width())) + ',' +
                       QByteArray::number(area.top() + random.bounded(area.height())) + ",0,Landmark " +
                       QByteArray::number(i) + ',' + icons[i % 13] + ',' + colours[i % 8] + ",3\n");
    }
    LandmarkStore store(run.dir.filePath(QStringLiteral("landmarks")));
    const MarkerFileResult imported = store.Import(csv, QStringLiteral("bench"));
    run.services.landmarks = &store;
    run.channel.ClearMembers();
    run.joinMembers(1000, area);
    const std::unique_ptr<MapView> opened = run.openView(size, 0.5, QPointF(area.center()));
    MapView& view = *opened;
    QImage frame(size, QImage::Format_RGB32);
    run.paintFrame(view, frame);
    std::vector<double> frameMs, cpuMs;
    std::vector<MapLayerTimes> layers;
    for (int f = 0; f < kFrames; ++f) {
        run.moveMembers();
        MapLayerTimes times;
        view.SetLayerTimes(&times);
        const double cpuStart = CpuMs();
        frameMs.push_back(run.paintFrame(view, frame));
        cpuMs.push_back(CpuMs() - cpuStart);
        layers.push_back(times);
    }
    view.SetLayerTimes(nullptr);
    int labelled = 0;
    for (int i = 0; i < int(view.Scene().labels.size()); ++i)
        labelled += view.Scene().labels[size_t(i)].optional && !view.Scene().labels[size_t(i)].rect.isEmpty();
    std::printf("1920x1080 at scale 0.5, %lld landmarks imported, 1000 moving members: frame median %.2f ms "
                "(target under 8 ms), processor time median %.2f ms; %d landmark labels placed\n",
                static_cast<long long>(imported.items.size()), Median(frameMs), Median(cpuMs), labelled);
    PrintLayers(layers);
    run.services.landmarks = nullptr;
}
} // namespace
