#pragma once
#include <QDialog>
#include <QStringList>

struct MapPackResult;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Make Map Pack from Game Files": asks for the game's installation folder (folders found in Wine
// prefixes and the usual install places are offered first) and the folder to write the map pack
// to, makes the pack of every facet the game holds on a worker thread behind a progress dialog
// that can be cancelled, and says how it went and which facets were made. A failure leaves the dialog open, so that the player can choose another folder.
//
// Entry point for the "No Map Pack installed" dialog:
//     const QStringList files = MapPackMakerDialog::MakeMapPack(this, folder);
//     if (!files.isEmpty()) {
//         for (int step = 0; step < kMapPackSteps; ++step)
//             kMapPackFiles[step].Write(store, files[step]); // Map1to1 ... Map8to1
//         ... show the overview
//     }
class MapPackMakerDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog modally over `parent`, proposing `outDir` as the map pack's folder (the
    // program's own data folder when empty). Returns Felucca's four written files in the order 1:1,
    // 2:1, 4:1, 8:1 (the other facets' lie beside them), or an empty list when the player closed
    // the dialog without a map pack.
    static QStringList MakeMapPack(QWidget* parent, const QString& outDir);
    // A game folder that the running game reported: offered first from now on.
    static void OfferGameFolder(const QString& folder);

    // `gameFolders` are offered in the game folder's list, the first one chosen.
    MapPackMakerDialog(const QString& outDir, const QStringList& gameFolders, QWidget* parent = nullptr);

    // Felucca's files written, after the dialog was accepted.
    QStringList Files() const { return m_files; }

private:
    void Make();
    void BrowseGame();
    void BrowseOut();
    void ShowMessage(bool failure, const QString& text);
    // What the player reads once the pack is written to `out`: the facets made, and why some
    // look as they do.
    static QString MadeText(const MapPackResult& result, const QString& out);

    QComboBox* m_game;
    QLineEdit* m_out;
    QCheckBox* m_statics;
    QCheckBox* m_shading;
    QPushButton* m_make;
    QStringList m_files;
};
