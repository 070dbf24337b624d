#pragma once
#include <QPushButton>
#include <cstdint>

// A button showing a colour swatch; clicking it asks for a new colour. The colour is kept as it
// travels on the wire: red in the lowest byte.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(const QString& text, QWidget* parent = nullptr);

    uint32_t WireValue() const { return wireValue; }
    void SetWireValue(uint32_t value);

signals:
    void ColourChanged();

private:
    void Choose();

    uint32_t wireValue = 0;
};

// A colour in the wire's order, red in the lowest byte.
uint32_t ToWireColour(const QColor& colour);
