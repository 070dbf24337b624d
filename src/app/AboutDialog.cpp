#include "app/AboutDialog.h"
#include "app/WebLink.h"
#include "common/AppSettings.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <unistd.h>

namespace {

constexpr char kReleaseDate[] = "Nov 28 1998";
constexpr char kReleaseTime[] = "20:39:18";

QLabel* PlainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

quint64 TotalMemoryKb() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize) / 1024;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Vantor"));
    const QString date = QString::fromLatin1(kReleaseDate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlainLabel(QStringLiteral("Vantor Version %1 %2\nFor use with the Corvane 2.02b server")
                                     .arg(QString::fromLatin1(kProgramVersion), date)));
    layout->addWidget(
        PlainLabel(QStringLiteral("Compiled on: %1 %2").arg(date, QString::fromLatin1(kReleaseTime))));
    auto* memory = new QHBoxLayout;
    memory->addWidget(PlainLabel(QStringLiteral("Physical memory:")));
    memory->addWidget(PlainLabel(QStringLiteral("%1 KB").arg(TotalMemoryKb())), 1);
    layout->addLayout(memory);
    layout->addWidget(PlainLabel(QStringLiteral("Written by the Vantor developers.\n"
                                                "Thanks to every player who tested it and reported bugs.")));
    layout->addWidget(new WebLink(QStringLiteral("Vantor on the web"), QUrl(QString::fromLatin1(kWebPage))));
    layout->addWidget(buttons);
}
