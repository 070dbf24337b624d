#pragma once
#include <QIcon>

// Pictures of the filter tree, drawn with the painter at whatever size and scale they are shown,
// so they stay sharp on every screen.
enum class FilterPicture { Group, Shard, Member };

// The picture of an entry; its Selected mode is the picture of a selected entry.
QIcon FilterPictureIcon(FilterPicture picture);
// The check box of states 1 to 4: ticked or not, with a mark when something below is ticked.
QIcon FilterCheckIcon(int state);
