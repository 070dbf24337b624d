// Appends a burst of coloured lines to a channel view, as when joining a busy channel, and
// prints the rate and the memory held as the scrollback fills and then stays full.
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "chat/ChatTextView.h"
#include "chat/ColourMarks.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLines = 20000;
constexpr int kLinesPerRead = 100; // about one socket read of chat lines between repaints

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Ten colour marks, like a channel message with a coloured nick and a few coloured words.
QByteArray ColouredLine(int i) {
    QByteArray line = Colour(8) + "<" + Colour(2) + "player" + QByteArray::number(i % 97) + Colour(8) + "> ";
    for (int word = 0; word < 7; ++word)
        line += Colour((i + word) % 16) + "word" + QByteArray::number(word) + ' ';
    return line + "and some plain text to make the line a usual length";
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSettings settings;
    settings.ScrollBackLines = 800;
    settings.UseTimestamps = true;
    SystemClock clock;
    ChatTextView view(ChatTextView::Mode::Channel, settings, clock);
    view.resize(800, 600);
    view.show();

    QList<QByteArray> lines;
    for (int i = 0; i < kLines; ++i)
        lines.append(ColouredLine(i));

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    for (int i = 1; i <= kLines; ++i) {
        view.AddLine(lines[i - 1]);
        if (i % kLinesPerRead == 0)
            app.processEvents();
        if (i % 5000 == 0)
            std::printf("after %5d lines: VmRSS %ld kB\n", i, StatusKb("VmRSS"));
    }
    view.Flush();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // On a shared machine the processor time is the steadier figure.
    std::printf("%d lines with 10 colour marks each, scrollback %d\n", kLines, settings.ScrollBackLines);
    std::printf("wall: %.2f s, %.0f lines per second\n", seconds, kLines / seconds);
    std::printf("processor: %.2f s, %.0f lines per second\n", cpuSeconds, kLines / cpuSeconds);
    std::printf("peak memory (VmHWM): %ld kB\n", StatusKb("VmHWM"));
    return 0;
}
