// vantor-mappack --game DIR --out DIR [--no-statics] [--no-shading]
// Makes the four map pack bitmaps of every facet from the game's own files, with a progress bar
// on a terminal, and prints the facets and files made.
#include "common/Facets.h"
#include "mappack/MapPackMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set only by the signal handler and handed to the maker as its cancel flag; atomic so a store
// made inside the handler is seen by the work.
std::atomic<bool> interrupted{false};

// A handler may do little safely, so it only raises the flag and leaves stopping to the maker.
void OnInterrupt(int) {
    interrupted.store(true);
}

void DrawBar(int percent) {
    constexpr int kWidth = 40;
    // Worked example: percent 50 gives filled 20, so %.*s prints 20 of the 40 hashes and %*s pads
    // 20 spaces; the leading \r lets each call overwrite the last bar.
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
        QStringLiteral("Makes Vantor's map pack from the game files of an installed client: for "
                       "each facet the client holds (map0 to map5) four bitmaps, vellum.bmp ... "
                       "vellum8.bmp for Felucca, vellum-trammel.bmp ... vellum-termur8.bmp for "
                       "the others."));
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
    // Missing either folder, or any stray positional argument, prints the help to stderr and exits
    // with status 2.
    if (!parser.isSet(game) || !parser.isSet(out) || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }

    // Ctrl-C stops the work cleanly, so that no temporary file is left behind.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // The bar is drawn only on a terminal, so redirected stderr does not fill with \r-separated
    // bars.
    const bool terminal = isatty(STDERR_FILENO);
    MapPackProgress progress;
    progress.cancel = &interrupted;
    // -1 makes the first report draw, even at 0%; later calls with the same percent are skipped.
    int shown = -1;
    progress.report = [&](int percent) {
        if (terminal && percent != shown)
            DrawBar(percent);
        // Updated even when not on a terminal, so shown >= 0 below means the maker reported at
        // least once.
        shown = percent;
    };
    MapPackOptions options;
    options.statics = !parser.isSet(noStatics);
    options.shading = !parser.isSet(noShading);
    const MapPackResult result = MakeMapPack(parser.value(game), parser.value(out), options, progress);
    // Ends the bar's line only if a bar was drawn, so the messages that follow start on a fresh
    // line.
    if (terminal && shown >= 0)
        std::fputc('\n', stderr);
    if (result.cancelled) {
        std::fprintf(stderr, "vantor-mappack: interrupted; no file was changed.\n");
        // 130 is the shell's usual status for a run stopped by Ctrl-C; SIGTERM is reported the
        // same way.
        return 130;
    }
    if (!result.ok) {
        std::fprintf(stderr, "vantor-mappack: %s\n", qPrintable(result.message));
        return 1;
    }
    std::printf("Map pack written to %s:\n", qPrintable(QDir::toNativeSeparators(parser.value(out))));
    for (const MadeFacet& made : result.facets) {
        // Seconds with one decimal, e.g. 12.34 becomes "12.3 s".
        QString notes = QStringLiteral("%1 s").arg(made.seconds, 0, 'f', 1);
        // The two differ when the facet was drawn from another map's files.
        if (made.map != made.facet)
            notes += QStringLiteral(", drawn from map%1, which this client shares").arg(made.map);
        if (made.staticsMissing)
            notes += QStringLiteral(", land alone: no staidx%1.mul and statics%1.mul").arg(made.map);
        QStringList names;
        // One file name per step, so each facet lists kMapPackSteps names.
        for (int step = 0; step < kMapPackSteps; ++step)
            names.append(FacetPackFileName(made.facet, step));
        std::printf("  %-8s %s (%s)\n", qPrintable(FacetName(made.facet)), qPrintable(names.join(QLatin1Char(' '))),
                    qPrintable(notes));
    }
    return 0;
}
