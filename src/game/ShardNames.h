#pragma once

// Shard names by the number that "/setserver" and "$setserver" carry. Entry 0 means no shard;
// the empty entry ends the table.
inline constexpr const char* ShardNames[] = {
    "None",        "Atlantic",      "Chesapeake",  "Baja",        "Pacific", "Great Lakes",
    "Test Center", "Lake Superior", "Napa Valley", "Abyss",       "Sonoma",  "Catskills",
    "Asuka",       "Yamota",        "Europa",      "Drachenfels", "Wakoku",  "",
};
