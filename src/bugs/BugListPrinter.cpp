#include "bugs/BugListPrinter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <algorithm>
#include <array>

namespace {

const std::array<QString, 4> kHeadings = {QStringLiteral("when"), QStringLiteral(".where"),
                                          QStringLiteral("from"), QStringLiteral("Description")};

// The description takes at least this share of the page; the other columns are as wide as their
// widest cell within what is left.
constexpr double kDescriptionShare = 0.4;

class PagePrinter {
public:
    PagePrinter(QPrinter& printer, QPainter& painter, const QString& stamp, const QList<BugRow>& rows)
        : printer(printer), painter(painter), stamp(stamp), metrics(painter.font(), &printer) {
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        width = page.width();
        height = page.height();
        line = metrics.lineSpacing();
        padding = metrics.averageCharWidth() * 2;
        QFont bold = painter.font();
        bold.setBold(true);
        const QFontMetricsF headingMetrics(bold, &printer);
        std::array<double, 3> wanted{};
        for (int column = 0; column < 3; ++column)
            wanted[column] = headingMetrics.horizontalAdvance(kHeadings[column]);
        for (const BugRow& row : rows) {
            const QString cells[] = {row.when, row.where, row.from};
            for (int column = 0; column < 3; ++column)
                wanted[column] = std::max(wanted[column], metrics.horizontalAdvance(cells[column]));
        }
        // Narrow columns first: each takes what it needs up to an even share of what is left.
        std::array<int, 3> order = {0, 1, 2};
        std::sort(order.begin(), order.end(), [&wanted](int a, int b) { return wanted[a] < wanted[b]; });
        double remaining = width * (1 - kDescriptionShare);
        std::array<double, 3> widths{};
        for (int i = 0; i < 3; ++i) {
            widths[order[i]] = std::min(wanted[order[i]] + padding, remaining / (3 - i));
            remaining -= widths[order[i]];
        }
        double x = 0;
        for (int column = 0; column < 3; ++column) {
            left[column] = x;
            x += widths[column];
            right[column] = x;
        }
        left[3] = x;
        right[3] = width + padding;
    }

    void PrintRows(const QList<BugRow>& rows) {
        StartPage();
        for (const BugRow& row : rows) {
            const QRectF wrapArea(0, 0, ColumnWidth(3), height);
            const double rowHeight =
                std::clamp(metrics.boundingRect(wrapArea, Qt::TextWordWrap, row.description).height(), line,
                           height - bodyTop);
            if (y + rowHeight > height) {
                printer.newPage();
                StartPage();
            }
            DrawRow({row.when, row.where, row.from, row.description}, rowHeight);
        }
    }

private:
    double ColumnWidth(int column) const { return right[column] - left[column] - padding; }

    void StartPage() {
        const QRectF top(0, 0, width, line);
        painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("UO Gold Bug Report from Vantor"));
        painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter, stamp);
        const double rule = line * 1.25;
        painter.drawLine(QPointF(0, rule), QPointF(width, rule));
        y = rule + line / 2;
        QFont bold = painter.font();
        bold.setBold(true);
        const QFont plain = painter.font();
        painter.setFont(bold);
        DrawRow(kHeadings, line);
        painter.setFont(plain);
        bodyTop = y;
    }

    void DrawRow(const std::array<QString, 4>& cells, double rowHeight) {
        for (int column = 0; column < 3; ++column)
            painter.drawText(QRectF(left[column], y, ColumnWidth(column), line), Qt::AlignLeft | Qt::AlignTop,
                             metrics.elidedText(cells[column], Qt::ElideRight, ColumnWidth(column)));
        painter.drawText(QRectF(left[3], y, ColumnWidth(3), rowHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cells[3]);
        y += rowHeight;
    }

    QPrinter& printer;
    QPainter& painter;
    const QString stamp;
    const QFontMetricsF metrics;
    double width = 0;
    double height = 0;
    double line = 0;
    double padding = 0;
    std::array<double, 4> left{};
    std::array<double, 4> right{};
    double y = 0;
    double bodyTop = 0;
};

} // namespace

QString DefaultPrintFile() {
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return (documents.exists() ? documents : QDir::home()).filePath(QStringLiteral("buglist.pdf"));
}

bool PrintBugList(QPrinter& printer, const QList<BugRow>& rows, const QDateTime& printedAt,
                  const QLocale& locale) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    PagePrinter(printer, painter, locale.toString(printedAt, QLocale::LongFormat), rows).PrintRows(rows);
    return painter.end();
}
