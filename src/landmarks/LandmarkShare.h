#pragma once
#include "landmarks/Landmark.h"
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// A landmark shared in a channel, as the text of an action line: readable in any chat program,
// with the exact values in a bracket at its end that Vantor reads back:
//   shares landmark 'Britain Bank' at 1423 1692, Felucca [vantor-landmark 1 1423 1692 0 bank #ff0000 3 Britain%20Bank]
// The bracket holds a version, x, y, facet, icon ("-" for none), colour, zoom and the
// percent-encoded name.
QByteArray LandmarkShareAction(const Landmark& landmark);
// The landmark of an action's text; nullopt unless the text ends in a well-formed bracket with
// a position inside its facet. The result has no id and no category.
std::optional<Landmark> ParseLandmarkShare(QByteArrayView actionText);
// "shares landmark 'Britain Bank' at 1423 1692, Felucca": what the offer to add it says.
QString LandmarkShareText(const Landmark& landmark);

inline constexpr int kMaxShareNameLength = 200; // characters
