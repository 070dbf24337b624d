// vantor-mappack --game DIR --out DIR [--no-statics] [--no-shading]
// Makes the four map pack bitmaps from the game's own files, with a progress bar on a terminal.
#include "mappack/MapPackMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    interrupted.store(true);
}

void DrawBar(int percent) {
    constexpr int kWidth = 40;
    const int filled = kWidth * percent / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantor-mappack"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes Vantor's map pack (vellum.bmp, vellum2.bmp, vellum4.bmp, "
                       "vellum8.bmp) from the game files of an installed client."));
    parser.addHelpOption();
    const QCommandLineOption game(QStringLiteral("game"),
                                  QStringLiteral("The folder the game is installed in."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption out(
        QStringLiteral("out"), QStringLiteral("The folder to write the map pack to."), QStringLiteral("DIR"));
    const QCommandLineOption noStatics(
        QStringLiteral("no-statics"),
        QStringLiteral("Draw the land only, without buildings, trees and rocks."));
    const QCommandLineOption noShading(QStringLiteral("no-shading"), QStringLiteral("Do not shade hills."));
    parser.addOptions({game, out, noStatics, noShading});
    parser.process(app);
    if (!parser.isSet(game) || !parser.isSet(out) || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }

    // Ctrl-C stops the work cleanly, so that no temporary file is left behind.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const bool terminal = isatty(STDERR_FILENO);
    MapPackProgress progress;
    progress.cancel = &interrupted;
    int shown = -1;
    progress.report = [&](int percent) {
        if (terminal && percent != shown)
            DrawBar(percent);
        shown = percent;
    };
    MapPackOptions options;
    options.statics = !parser.isSet(noStatics);
    options.shading = !parser.isSet(noShading);
    const MapPackResult result = MakeMapPack(parser.value(game), parser.value(out), options, progress);
    if (terminal && shown >= 0)
        std::fputc('\n', stderr);
    if (result.cancelled) {
        std::fprintf(stderr, "vantor-mappack: interrupted; no file was changed.\n");
        return 130;
    }
    if (!result.ok) {
        std::fprintf(stderr, "vantor-mappack: %s\n", qPrintable(result.message));
        return 1;
    }
    if (result.staticsMissing)
        std::fprintf(
            stderr,
            "vantor-mappack: no staidx0.mul and statics0.mul in the game folder; drew the land alone.\n");
    for (const QString& file : result.files)
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
    return 0;
}
