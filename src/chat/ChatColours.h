#pragma once
#include "chat/ColourText.h"
#include <QPalette>
#include <array>

// The colours a chat view draws its sixteen mark colours in, on its palette. Colour 0, the
// colour every line starts in, is the palette's text colour, so that it reads on a dark
// desktop theme as on a light one. On a light base the others are the table's own; on a dark
// base those too dark to read are lightened until they stand out, keeping their hue.
std::array<QColor, 16> ChatColours(ColourTable table, const QPalette& palette);

// The colour of a mention: its tab mark, and the background of its line blended into base.
inline constexpr QRgb kMentionColour = qRgb(200, 0, 170);
QColor MentionBackground(const QPalette& palette);

// How much brighter the lighter colour is (1 to 21), as accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);
