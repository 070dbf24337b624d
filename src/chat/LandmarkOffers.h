#pragma once
#include "landmarks/Landmark.h"
#include <QWidget>
#include <functional>

class QVBoxLayout;

// Landmarks that others shared in a channel, each offered with an "Add" button: nothing is
// added without the player's click. The newest few are kept; the strip hides when empty.
class LandmarkOffers : public QWidget {
    Q_OBJECT
public:
    // add stores a landmark and says whether it did.
    using Adder = std::function<bool(const Landmark&)>;
    explicit LandmarkOffers(Adder add, QWidget* parent = nullptr);

    void Offer(const QByteArray& sender, const Landmark& landmark);
    int Count() const;

    static constexpr int kMaxOffers = 3;

signals:
    // After a click on "Add": the line the channel shows about it.
    void Answered(const QByteArray& line);

private:
    Adder add;
    QVBoxLayout* rows;
};
