#include "common/WindowPlacement.h"

#include <QtTest>

// A window that belongs to another opens beside it and wholly on the screen's free area (below
// a top panel of 30 pixels), never at the corner under the panel.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void besideTheAnchor_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("room on the right")
            << QRect(100, 100, 800, 600) << QSize(640, 280) << QRect(900, 100, 640, 280);
        QTest::newRow("room on the left only")
            << QRect(1000, 100, 800, 600) << QSize(640, 280) << QRect(360, 100, 640, 280);
        QTest::newRow("no room beside: the screen's right edge")
            << QRect(0, 30, 1920, 1050) << QSize(640, 280) << QRect(1280, 30, 640, 280);
        QTest::newRow("anchor low on the screen")
            << QRect(100, 900, 800, 600) << QSize(640, 280) << QRect(900, 800, 640, 280);
        QTest::newRow("anchor above the free area")
            << QRect(100, 0, 800, 600) << QSize(640, 280) << QRect(900, 30, 640, 280);
        QTest::newRow("larger than the screen")
            << QRect(100, 100, 800, 600) << QSize(3000, 2000) << QRect(0, 30, 1920, 1050);
    }
    void besideTheAnchor() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, placed);
        QCOMPARE(PlaceBeside(size, anchor, QRect(0, 30, 1920, 1050)), placed);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
