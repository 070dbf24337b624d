#include "bugs/BugListPrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <array>

namespace {

// The list's column widths, shared out over the page's width.
constexpr std::array<double, 4> kColumnWeights = {40, 80, 80, 350};

class PagePrinter {
public:
    PagePrinter(QPrinter& printer, QPainter& painter, const QString& stamp)
        : printer(printer), painter(painter), stamp(stamp), metrics(painter.font(), &printer) {
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        width = page.width();
        height = page.height();
        line = metrics.lineSpacing();
        padding = metrics.averageCharWidth();
        double total = 0;
        for (double weight : kColumnWeights)
            total += weight;
        double x = 0;
        for (size_t i = 0; i < kColumnWeights.size(); ++i) {
            left[i] = x;
            x += width * kColumnWeights[i] / total;
            right[i] = x;
        }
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
        DrawRow({QStringLiteral("when"), QStringLiteral(".where"), QStringLiteral("from"),
                 QStringLiteral("Description")},
                line);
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

bool PrintBugList(QPrinter& printer, const QList<BugRow>& rows, const QDateTime& printedAt,
                  const QLocale& locale) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    PagePrinter(printer, painter, locale.toString(printedAt, QLocale::LongFormat)).PrintRows(rows);
    return painter.end();
}
