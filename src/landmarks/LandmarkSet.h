#pragma once
#include "landmarks/Landmark.h"
#include <QList>

struct LandmarkSet {
    QString name; // the file's base name
    QString path; // the file it was read from
    // The player's own set (editable, in the data folder); false for a set read from the
    // watched marker folder, or an own set file that was not read whole (shown, never rewritten).
    bool own = false;
    QList<Landmark> items;
};
