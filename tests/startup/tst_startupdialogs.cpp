#include "app/AboutDialog.h"
#include "app/AgreementDialog.h"
#include "app/WebLink.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Runs `answer` on the first modal dialog that opens, then lets the caller's exec() return.
template <typename Answer> void WhenModalOpens(Answer answer) {
    QTimer::singleShot(0, [answer] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        answer(QApplication::activeModalWidget());
    });
}

} // namespace

class TestStartupDialogs : public QObject {
    Q_OBJECT
private slots:
    void agreementNeedsIAgree_data();
    void agreementNeedsIAgree();
    void unopenableLinkSaysWhy();
    void aboutBoxShowsVersionBuildAndMemory();
};

void TestStartupDialogs::agreementNeedsIAgree_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("agreed");
    QTest::newRow("I Agree") << "I &Agree" << true;
    QTest::newRow("I Disagree") << "I &Disagree" << false;
    QTest::newRow("Escape") << QString() << false;
}

void TestStartupDialogs::agreementNeedsIAgree() {
    QFETCH(QString, button);
    QFETCH(bool, agreed);
    WhenModalOpens([button](QWidget* dialog) {
        QVERIFY(dialog->findChild<QPlainTextEdit*>()->isReadOnly());
        if (button.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == button)
                candidate->click();
    });
    QCOMPARE(AgreementDialog::Ask(nullptr), agreed);
}

void TestStartupDialogs::unopenableLinkSaysWhy() {
    // Neither the desktop nor xdg-open can open anything here.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    QString shown;
    WhenModalOpens([&shown](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        shown = box->text();
        box->accept();
    });
    const bool opened = OpenWebLink(QUrl(QStringLiteral("https://vantor.example.org/<b>x</b>")), nullptr);
    qputenv("PATH", path);
    QVERIFY(!opened);
    QVERIFY2(shown.startsWith(QStringLiteral("Unable to open hyperlink:\n\n")), qPrintable(shown));
    QVERIFY(shown.size() > 28);
}

void TestStartupDialogs::aboutBoxShowsVersionBuildAndMemory() {
    AboutDialog about;
    QCOMPARE(about.windowTitle(), "About Vantor");
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    QVERIFY(TotalMemoryKb() > 0);
    for (const QString& expected :
         {QStringLiteral("Vantor Version 2.22a Nov 28 1998\nFor use with the Corvane 2.02b server"),
          QStringLiteral("Compiled on: Nov 28 1998 20:39:18"),
          QString::number(TotalMemoryKb()) + QStringLiteral(" KB")})
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestStartupDialogs)
#include "tst_startupdialogs.moc"
