#pragma once
#include <QDialog>

class ChannelState;
class ColourButton;
class MapView;
struct MapServices;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;

// "Map Properties": how the map view draws, the map settings of the program and the user's own
// appearance on everybody's maps. OK applies all three and announces the appearance to the
// channel; Cancel changes nothing.
class MapPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    MapPropertiesDialog(ChannelState& channel, MapView& view, const MapServices& services,
                        QWidget* parent = nullptr);

    void accept() override;

    // "Map Style".
    QRadioButton* styleButtons[3];
    QLineEdit* markerText;
    QCheckBox* squareRadar;
    QCheckBox* overlayChat;
    QSpinBox* overlayTimeout;
    // "Others".
    QRadioButton* captionButtons[5];
    QSpinBox* captionLength;
    QCheckBox* showDot;
    QCheckBox* userColours;
    QRadioButton* playerFont;
    QRadioButton* oneFont;
    QCheckBox* showMarkers;
    QCheckBox* vectors;
    QSpinBox* trailLength;
    QCheckBox* alwaysAutotrack;
    // "Your Appearance".
    QListWidget* fontList;
    ColourButton* foreground;
    ColourButton* shadow;
    QListWidget* fontStyle;
    QListWidget* fontSize;
    QCheckBox* strikeout;
    QCheckBox* underline;
    QSlider* weight;

private:
    QWidget* CreateStylePage();
    QWidget* CreateOthersPage();
    QWidget* CreateAppearancePage();
    void Fill();
    void ApplyAppearance();
    void ApplyView();
    void UpdateSample();

    ChannelState& channel;
    MapView& view;
    const MapServices& services;
    class AppearanceSample* sample;
};
