#pragma once
#include <QRgb>
#include <array>

class ProfileStore;

// A Windows COLORREF (0x00BBGGRR) as stored in the settings file, and back.
int ColorRefFromRgb(QRgb colour);
QRgb RgbFromColorRef(int colorRef);

// The 16 custom colours of the colour chooser, kept in the "Custom Colors" section as
// COLORREF integers under the keys "0" to "15". One table is shared by every chooser:
//   CustomColours::Shared().Load(store);   // before the chooser opens; reads the file once
//   ... copy At(i) into the chooser, run it, copy its colours back with Set(i, ...) ...
//   CustomColours::Shared().Store(store);  // after it closes, whatever the answer
class CustomColours {
public:
    static constexpr int kCount = 16;
    static constexpr int kWhite = 0xFFFFFF;

    static CustomColours& Shared();

    // Reads the table the first time it is called; later calls keep the table as it is.
    void Load(ProfileStore& store);
    // Writes each entry that differs from the value last read or written; white is deleted.
    // Returns false when an entry could not be written.
    bool Store(ProfileStore& store);

    QRgb At(int index) const { return RgbFromColorRef(colours.at(index)); }
    void Set(int index, QRgb colour) { colours.at(index) = ColorRefFromRgb(colour); }

private:
    bool loaded = false;
    std::array<int, kCount> colours{};
    std::array<int, kCount> stored{};
};
