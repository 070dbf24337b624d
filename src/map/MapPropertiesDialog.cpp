/*
 * Builds the "Map Properties" dialog from three tab pages, then has Fill load every control from
 * the user's own channel member (or the profile when there is none), the map view and the
 * AppSettings. The appearance controls all feed UpdateSample, which restyles an AppearanceSample
 * preview. Nothing is written until accept: it runs ApplyAppearance (own member, profile, an
 * Attrib line to the channel) and then ApplyView (settings and view) before closing, so Cancel
 * leaves everything as it was.
 */
#include "map/MapPropertiesDialog.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "map/ColourButton.h"
#include "map/MapServices.h"
#include "map/MapSprites.h"
#include "map/MapView.h"
#include "net/Commands.h"
#include "net/LineSender.h"
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// "AaBbYyZz" in the chosen font and colours over its one-pixel shadow, as labels are drawn.
class AppearanceSample : public QWidget {
public:
    // Set by UpdateSample just before it calls update(); paintEvent only reads them.
    QFont font;
    QColor foreground, shadow;

    QSize sizeHint() const override { return {260, 70}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A fixed dark grey behind the text, so that both light and dark colours show against it.
        painter.fillRect(rect(), QColor(64, 64, 64));
        painter.setFont(font);
        const QRect area = rect();
        painter.setPen(shadow);
        // The shadow is drawn twice, one pixel down-left and one pixel up-right, before the
        // foreground goes over it at the centre.
        painter.drawText(area.translated(-1, 1), Qt::AlignCenter, QStringLiteral("AaBbYyZz"));
        painter.drawText(area.translated(1, -1), Qt::AlignCenter, QStringLiteral("AaBbYyZz"));
        painter.setPen(foreground);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("AaBbYyZz"));
    }
};

namespace {
// Profile section that holds every Player* key read by Fill and written by ApplyAppearance.
const QString kMaps = QStringLiteral("Maps");
// Weight used when neither the profile nor an own member gives one; it lies on the weight slider's
// 100..900 scale.
constexpr int kDefaultWeight = 600;

QSpinBox* SpinBox(int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

// A group of radio buttons with exactly one chosen, in a layout.
QButtonGroup* RadioGroup(QWidget* owner, QLayout* layout, const QStringList& texts, QRadioButton** buttons) {
    // `buttons` must have room for texts.size() pointers. Each button's id is its index, the same
    // order ApplyView scans to read the choice back. The group is exclusive, but no button is
    // checked until Fill runs.
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < texts.size(); ++i) {
        buttons[i] = new QRadioButton(texts[i]);
        group->addButton(buttons[i], i);
        layout->addWidget(buttons[i]);
    }
    return group;
}

QListWidget* ChoiceList(const QStringList& items, int visibleRows) {
    auto* list = new QListWidget;
    list->addItems(items);
    list->setCurrentRow(0);
    // Caps the height at `visibleRows` rows plus both frame edges and a small margin; with 4 rows
    // the list shows four items and scrolls the rest. The width is left free.
    list->setMaximumHeight(list->sizeHintForRow(0) * visibleRows + 2 * list->frameWidth() + 4);
    return list;
}
} // namespace

MapPropertiesDialog::MapPropertiesDialog(ChannelState& channel, MapView& view, const MapServices& services,
                                         QWidget* parent)
    : QDialog(parent), channel(channel), view(view), services(services) {
    setWindowTitle(tr("Map Properties"));
    auto* tabs = new QTabWidget;
    tabs->addTab(CreateStylePage(), tr("Map Style"));
    tabs->addTab(CreateOthersPage(), tr("Others"));
    tabs->addTab(CreateAppearancePage(), tr("Your Appearance"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // Must come after all three pages are built, since it sets their widgets and relies on the
    // signals they connected.
    Fill();
}

QWidget* MapPropertiesDialog::CreateStylePage() {
    auto* page = new QWidget;
    auto* styles = new QGroupBox(tr("Map Style"));
    auto* styleLayout = new QVBoxLayout(styles);
    // The order gives the values 0, 1 and 2 that Fill and ApplyView use for view.style.
    RadioGroup(this, styleLayout, {tr("&Cloth Map"), tr("&Overview"), tr("Relative (Black)")}, styleButtons);
    markerText = new QLineEdit;
    markerText->setMaxLength(200);
    squareRadar = new QCheckBox(tr("&Rectangular Radar"));
    overlayChat = new QCheckBox(tr("Over&lay Channel Text on Map "));
    // setValue in Fill clamps a stored timeout into 1..3600.
    overlayTimeout = SpinBox(1, 3600);
    auto* timeoutLabel = new QLabel(tr("Overlay &Timeout:"));
    timeoutLabel->setBuddy(overlayTimeout);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(timeoutLabel);
    timeout->addWidget(overlayTimeout);
    timeout->addWidget(new QLabel(tr("in Seconds")));
    timeout->addStretch();
    auto* markerLabel = new QLabel(tr("Your Marker Text:"));
    markerLabel->setBuddy(markerText);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(styles);
    layout->addWidget(markerLabel);
    layout->addWidget(markerText);
    layout->addWidget(squareRadar);
    layout->addWidget(overlayChat);
    layout->addLayout(timeout);
    layout->addStretch();
    return page;
}

QWidget* MapPropertiesDialog::CreateOthersPage() {
    auto* page = new QWidget;
    auto* caption = new QGroupBox(tr("Caption on Map "));
    auto* captionLayout = new QVBoxLayout(caption);
    RadioGroup(this, captionLayout,
               {tr("Full &Name"), tr("&First"), tr("N&umber"), tr("Use &Icon"), tr("Non&e")}, captionButtons);
    // Still checked by Fill when view.captionStyle is 3, since a disabled radio button can be
    // checked from code.
    captionButtons[3]->setEnabled(false);
    captionLength = SpinBox(0, 64);
    // The minimum, 0, shows as "All", the same 0 that ApplyView stores for every caption style
    // except "First".
    captionLength->setSpecialValueText(tr("All"));
    captionLength->setEnabled(false);
    auto* lengthLabel = new QLabel(tr("Characters in name"));
    lengthLabel->setBuddy(captionLength);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addSpacing(20);
    lengthRow->addWidget(lengthLabel);
    lengthRow->addWidget(captionLength);
    lengthRow->addStretch();
    // Index 2 places the length row right below "First" (Full Name is item 0, First item 1).
    captionLayout->insertLayout(2, lengthRow);
    // Enables the length box only while "First" is checked; Fill's setChecked fires this, so the
    // box starts enabled when the stored style is 1.
    connect(captionButtons[1], &QRadioButton::toggled, captionLength, &QSpinBox::setEnabled);

    showDot = new QCheckBox(tr("Show &dot for exact location"));
    userColours = new QCheckBox(tr("Allow User Colo&rs"));
    auto* fonts = new QGroupBox(tr("Label Font"));
    // Only the two pointers outlive this page; the group itself is kept alive by the dialog.
    QRadioButton* fontButtons[2];
    RadioGroup(this, new QVBoxLayout(fonts), {tr("Use &player selected font"), tr("U&se one font")},
               fontButtons);
    playerFont = fontButtons[0];
    oneFont = fontButtons[1];
    showMarkers = new QCheckBox(tr("Show &Markers"));
    vectors = new QCheckBox(tr("Show &Vectors"));
    trailLength = SpinBox(1, 5);
    auto* trailLabel = new QLabel(tr("Vector Trail &Length"));
    trailLabel->setBuddy(trailLength);
    auto* trailRow = new QHBoxLayout;
    trailRow->addWidget(trailLabel);
    trailRow->addWidget(trailLength);
    trailRow->addStretch();
    alwaysAutotrack = new QCheckBox(tr("&Always Autotrack"));

    auto* options = new QVBoxLayout;
    for (QWidget* box : std::initializer_list<QWidget*>{showDot, userColours, fonts, showMarkers, vectors})
        options->addWidget(box);
    options->addLayout(trailRow);
    options->addWidget(alwaysAutotrack);
    options->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(caption, 0, Qt::AlignTop);
    layout->addLayout(options);
    return page;
}

QWidget* MapPropertiesDialog::CreateAppearancePage() {
    auto* page = new QWidget;
    fontList = new QListWidget;
    // The installed families; Fill may add one more at the top.
    fontList->addItems(QFontDatabase::families());
    foreground = new ColourButton(tr("F&oreground:"));
    shadow = new ColourButton(tr("&Shadow:"));
    // Rows 0..3 are read by UpdateSample: rows 1 and 3 are italic, rows 2 and 3 bold.
    fontStyle = ChoiceList({tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic")}, 4);
    QStringList sizes;
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48})
        sizes.append(QString::number(size));
    fontSize = ChoiceList(sizes, 4);
    // Starts at 12; Fill does not change the size, so the sample opens at 12 points.
    fontSize->setCurrentRow(sizes.indexOf(QStringLiteral("12")));
    strikeout = new QCheckBox(tr("Stri&keout"));
    underline = new QCheckBox(tr("&Underline"));
    weight = new QSlider(Qt::Horizontal);
    // Steps of 100 pass straight to QFont as weights in UpdateSample, e.g. 600 is demi-bold.
    weight->setRange(100, 900);
    weight->setSingleStep(100);
    weight->setPageStep(100);
    weight->setTickInterval(100);
    weight->setTickPosition(QSlider::TicksBelow);
    sample = new AppearanceSample;

    auto labelled = [](const QString& text, QWidget* buddy) {
        auto* column = new QVBoxLayout;
        auto* label = new QLabel(text);
        label->setBuddy(buddy);
        column->addWidget(label);
        column->addWidget(buddy);
        return column;
    };
    auto* fontColumn = labelled(tr("&Font:"), fontList);
    auto* styleColumn = labelled(tr("Font St&yle:"), fontStyle);
    styleColumn->addWidget(strikeout);
    styleColumn->addWidget(underline);
    styleColumn->addStretch();
    auto* sizeColumn = labelled(tr("Si&ze:"), fontSize);
    sizeColumn->addWidget(foreground);
    sizeColumn->addWidget(shadow);
    sizeColumn->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(fontColumn, 2);
    top->addLayout(styleColumn, 1);
    top->addLayout(sizeColumn, 1);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(new QLabel(tr("Weight:")));
    weightRow->addWidget(new QLabel(tr("Thin")));
    weightRow->addWidget(weight, 1);
    weightRow->addWidget(new QLabel(tr("Heavy")));
    auto* sampleBox = new QGroupBox(tr("Sample"));
    (new QVBoxLayout(sampleBox))->addWidget(sample);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(weightRow);
    layout->addWidget(sampleBox);

    // Any change of font, style, size, decoration, weight or colour redraws the sample.
    for (QListWidget* list : {fontList, fontStyle, fontSize})
        connect(list, &QListWidget::currentRowChanged, this, &MapPropertiesDialog::UpdateSample);
    for (QCheckBox* box : {strikeout, underline})
        connect(box, &QCheckBox::toggled, this, &MapPropertiesDialog::UpdateSample);
    connect(weight, &QSlider::valueChanged, this, &MapPropertiesDialog::UpdateSample);
    for (ColourButton* button : {foreground, shadow})
        connect(button, &ColourButton::ColourChanged, this, &MapPropertiesDialog::UpdateSample);
    return page;
}

void MapPropertiesDialog::Fill() {
    // The own record when the channel has one, otherwise what was stored last.
    uint32_t fg = 0xFFFFFF, bg = 0;
    QString font = QStringLiteral("Comic Sans MS");
    // The stored weight, replaced by the own member's weight when there is one.
    int fontWeight = services.profile->GetInt(kMaps, QStringLiteral("PlayerFontWeight"), kDefaultWeight);
    if (const ChannelMember* own = channel.OwnMember()) {
        fg = own->foreground;
        bg = own->shadow;
        font = DecodeWireText(own->fontName);
        fontWeight = own->fontWeight;
    } else {
        // The colour is stored as an int and cast back, the same conversion ApplyAppearance writes
        // with.
        fg = uint32_t(
            ReadOptionalInt(*services.profile, kMaps, QStringLiteral("PlayerFGColor")).value_or(int(fg)));
        bg = uint32_t(
            ReadOptionalInt(*services.profile, kMaps, QStringLiteral("PlayerBGColor")).value_or(int(bg)));
        // An empty stored name keeps the default face.
        const QString stored = services.profile->GetString(kMaps, QStringLiteral("PlayerFont"));
        if (!stored.isEmpty())
            font = stored;
    }
    foreground->SetWireValue(fg);
    shadow->SetWireValue(bg);
    // A font that is not installed here stays a choice: other players may have it.
    QList<QListWidgetItem*> found = fontList->findItems(font, Qt::MatchFixedString);
    if (found.isEmpty() && !font.isEmpty()) {
        fontList->insertItem(0, font);
        found = {fontList->item(0)};
    }
    if (!found.isEmpty())
        fontList->setCurrentItem(found.first());
    // The slider clamps into 100..900: a weight of 0 shows as 100, and OK then stores 100.
    weight->setValue(fontWeight);

    // Clamping keeps the array index in range; a style of 7 checks "Relative (Black)".
    styleButtons[std::clamp(view.style, 0, 2)]->setChecked(true);
    captionButtons[std::clamp(view.captionStyle, 0, 4)]->setChecked(true);
    // 0 means all characters, which the box already shows as "All".
    if (view.captionLength != 0)
        captionLength->setValue(view.captionLength);
    (view.oneFont ? oneFont : playerFont)->setChecked(true);
    showDot->setChecked(view.showDot);
    userColours->setChecked(view.userColours);
    markerText->setText(DecodeWireText(view.markerText));
    showMarkers->setChecked(view.showMarkers);
    alwaysAutotrack->setChecked(view.AlwaysTrackEveryone());

    const AppSettings& settings = *services.settings;
    squareRadar->setChecked(settings.SquareRadar);
    overlayChat->setChecked(settings.OverlayChat);
    overlayTimeout->setValue(settings.OverlayTimeout);
    vectors->setChecked(settings.Vectors);
    trailLength->setValue(settings.LengthofTrails);
    // The signals above may already have run it; this call makes the sample right even when no
    // setter changed a value.
    UpdateSample();
}

void MapPropertiesDialog::UpdateSample() {
    QFont font(fontList->currentItem() ? fontList->currentItem()->text() : QString());
    // A face that is not installed shows as the plain sans-serif face the map labels use then.
    font.setStyleHint(QFont::SansSerif);
    const int style = fontStyle->currentRow();
    font.setItalic(style == 1 || style == 3);
    // The bold rows override the slider, so "Bold" with the slider at 300 still gives QFont::Bold;
    // the clamp keeps the weight within QFont's 1..1000.
    font.setWeight(style >= 2 ? QFont::Bold : QFont::Weight(std::clamp(weight->value(), 1, 1000)));
    // 12 points when no size row is current.
    font.setPointSize(fontSize->currentItem() ? fontSize->currentItem()->text().toInt() : 12);
    font.setStrikeOut(strikeout->isChecked());
    font.setUnderline(underline->isChecked());
    sample->font = font;
    sample->foreground = QColor(WireColour(foreground->WireValue()));
    sample->shadow = QColor(WireColour(shadow->WireValue()));
    sample->update();
}

void MapPropertiesDialog::accept() {
    // Appearance first, then the view and settings; QDialog::accept closes the dialog last.
    ApplyAppearance();
    ApplyView();
    QDialog::accept();
}

void MapPropertiesDialog::ApplyAppearance() {
    // Colours go to the own member only when there is one; the profile is written in either case.
    const uint32_t fg = foreground->WireValue(), bg = shadow->WireValue();
    const QString font = fontList->currentItem() ? fontList->currentItem()->text() : QString();
    ChannelMember* own = channel.OwnMember();
    if (own) {
        own->foreground = fg;
        own->shadow = bg;
    }
    ProfileStore& profile = *services.profile;
    profile.WriteInt(kMaps, QStringLiteral("PlayerFGColor"), int(fg));
    profile.WriteInt(kMaps, QStringLiteral("PlayerBGColor"), int(bg));
    profile.WriteInt(kMaps, QStringLiteral("PlayerFontWeight"), weight->value());
    // Written even when empty, which Fill later reads as "keep the default face".
    profile.WriteString(kMaps, QStringLiteral("PlayerFont"), font);
    if (!own)
        return;
    own->fontWeight = weight->value();
    // An empty choice keeps the member's previous font name.
    if (!font.isEmpty())
        own->fontName = font.toUtf8();
    // Tells the channel the new colours and font name; the weight is not in this line.
    channel.Services().sender->SendLine(
        Commands::Attrib(channel.Name(), own->foreground, own->shadow, own->fontName));
}

void MapPropertiesDialog::ApplyView() {
    AppSettings& settings = *services.settings;
    settings.SquareRadar = squareRadar->isChecked();
    settings.OverlayChat = overlayChat->isChecked();
    settings.OverlayTimeout = overlayTimeout->value();
    settings.Vectors = vectors->isChecked();
    settings.LengthofTrails = trailLength->value();

    // The style is this view's only: MapStyle keeps what the map's own commands chose.
    for (int i = 0; i < 3; ++i)
        if (styleButtons[i]->isChecked())
            view.style = i;
    for (int i = 0; i < 5; ++i)
        if (captionButtons[i]->isChecked())
            view.captionStyle = i;
    // The length counts only for "First"; every other style stores 0, meaning all characters.
    view.captionLength = view.captionStyle == 1 ? captionLength->value() : 0;
    view.oneFont = oneFont->isChecked();
    view.showDot = showDot->isChecked();
    view.userColours = userColours->isChecked();
    view.markerText = markerText->text().toUtf8();
    view.showMarkers = showMarkers->isChecked();
    // The setter is called only when the choice actually changed.
    if (alwaysAutotrack->isChecked() != view.AlwaysTrackEveryone())
        view.SetAlwaysTrackEveryone(alwaysAutotrack->isChecked());
    // Repaints the view with the new settings.
    view.update();
}
