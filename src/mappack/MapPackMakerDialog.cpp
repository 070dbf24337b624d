#include "mappack/MapPackMakerDialog.h"

#include "common/Facets.h"
#include "mappack/GameFolders.h"
#include "mappack/MapPackMaker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the progress dialog reads the worker's progress.
constexpr int kProgressPollMs = 50;

QHBoxLayout* WithBrowseButton(QWidget* field, QPushButton* browse) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

} // namespace

namespace {
QString reportedGameFolder;
} // namespace

void MapPackMakerDialog::OfferGameFolder(const QString& folder) {
    reportedGameFolder = folder;
}

QStringList MapPackMakerDialog::MakeMapPack(QWidget* parent, const QString& outDir) {
    const QString folder =
        outDir.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/maps")
            : outDir;
    QStringList gameFolders = FindGameFolders(QDir::homePath());
    if (!reportedGameFolder.isEmpty()) {
        gameFolders.removeAll(reportedGameFolder);
        gameFolders.prepend(reportedGameFolder);
    }
    MapPackMakerDialog dialog(folder, gameFolders, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Files() : QStringList();
}

MapPackMakerDialog::MapPackMakerDialog(const QString& outDir, const QStringList& gameFolders, QWidget* parent)
    : QDialog(parent), m_game(new QComboBox(this)),
      m_out(new QLineEdit(QDir::toNativeSeparators(outDir), this)),
      m_statics(new QCheckBox(tr("Draw &buildings, trees and other statics"), this)),
      m_shading(new QCheckBox(tr("S&hade hills"), this)) {
    setWindowTitle(tr("Make Map Pack from Game Files"));
    auto* intro =
        new QLabel(tr("Vantor draws a map pack for every facet of your installed game from its maps "
                      "(map0.mul to map5.mul or map0LegacyMUL.uop to map5LegacyMUL.uop, with "
                      "radarcol.mul). Choose the folder the game is installed in."),
                   this);
    intro->setWordWrap(true);
    m_game->setEditable(true);
    m_game->setInsertPolicy(QComboBox::NoInsert);
    for (const QString& folder : gameFolders)
        m_game->addItem(QDir::toNativeSeparators(folder));
    m_game->setMinimumContentsLength(40);
    m_statics->setChecked(true);
    m_shading->setChecked(true);

    auto* browseGame = new QPushButton(tr("&Browse..."), this);
    auto* browseOut = new QPushButton(tr("B&rowse..."), this);
    connect(browseGame, &QPushButton::clicked, this, &MapPackMakerDialog::BrowseGame);
    connect(browseOut, &QPushButton::clicked, this, &MapPackMakerDialog::BrowseOut);

    auto* gameLabel = new QLabel(tr("&Game folder:"), this);
    auto* outLabel = new QLabel(tr("&Save map pack in:"), this);
    gameLabel->setBuddy(m_game);
    outLabel->setBuddy(m_out);
    auto* form = new QFormLayout;
    form->addRow(gameLabel, WithBrowseButton(m_game, browseGame));
    form->addRow(outLabel, WithBrowseButton(m_out, browseOut));
    form->addRow(m_statics);
    form->addRow(m_shading);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_make = buttons->addButton(tr("&Make"), QDialogButtonBox::AcceptRole);
    m_make->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &MapPackMakerDialog::Make);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto updateMake = [this] {
        m_make->setEnabled(!m_game->currentText().trimmed().isEmpty() && !m_out->text().trimmed().isEmpty());
    };
    connect(m_game, &QComboBox::currentTextChanged, this, updateMake);
    connect(m_out, &QLineEdit::textChanged, this, updateMake);
    updateMake();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void MapPackMakerDialog::BrowseGame() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, tr("Select the Game's Folder"), m_game->currentText());
    if (!dir.isEmpty())
        m_game->setCurrentText(QDir::toNativeSeparators(dir));
}

void MapPackMakerDialog::BrowseOut() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, tr("Select Map Pack's Location"), m_out->text());
    if (!dir.isEmpty())
        m_out->setText(QDir::toNativeSeparators(dir));
}

void MapPackMakerDialog::Make() {
    const QString game = QDir::fromNativeSeparators(m_game->currentText().trimmed());
    const QString out = QDir::fromNativeSeparators(m_out->text().trimmed());
    MapPackOptions options;
    options.statics = m_statics->isChecked();
    options.shading = m_shading->isChecked();

    // The worker only writes these two atomics; the progress dialog polls them here.
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};
    MapPackProgress progress;
    progress.cancel = &cancel;
    progress.report = [&percent](int value) { percent.store(value); };
    MapPackResult result;
    QThread* worker = QThread::create([&] { result = ::MakeMapPack(game, out, options, progress); });

    QProgressDialog dialog(tr("Making the map pack..."), tr("Cancel"), 0, 100, this);
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel.store(true);
        dialog.setLabelText(tr("Stopping..."));
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, &dialog, [&] { dialog.setValue(percent.load()); });
    poll.start(kProgressPollMs);
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    delete worker;
    poll.stop();
    dialog.close();

    if (result.ok) {
        m_files = result.files;
        ShowMessage(false, MadeText(result, out));
        accept();
    } else if (!result.cancelled) {
        ShowMessage(true, result.message);
    }
}

QString MapPackMakerDialog::MadeText(const MapPackResult& result, const QString& out) {
    QStringList made;
    QStringList landOnly;
    QString shared;
    for (const MadeFacet& facet : result.facets) {
        made.append(FacetName(facet.facet));
        if (facet.staticsMissing)
            landOnly.append(FacetName(facet.facet));
        if (facet.map != facet.facet)
            shared = tr(" This game keeps one map for %1 and %2, so they look the same.")
                         .arg(FacetName(facet.map), FacetName(facet.facet));
    }
    QString text = tr("The map pack was written to %1 for %2.")
                       .arg(QDir::toNativeSeparators(out), QLocale().createSeparatedList(made));
    text += shared;
    if (!landOnly.isEmpty())
        text += tr(" The game folder has no statics for %1, so it shows the land alone.")
                    .arg(QLocale().createSeparatedList(landOnly));
    return text;
}

void MapPackMakerDialog::ShowMessage(bool failure, const QString& text) {
    // Messages name files and folders; shown as plain text whatever they contain.
    QMessageBox box(failure ? QMessageBox::Warning : QMessageBox::Information, windowTitle(), text,
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
