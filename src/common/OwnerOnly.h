#pragma once
#include <QFileDevice>

// Files in the player's profile and data folders (settings, scripts, chat logs, map packs) are
// readable and writable by the player only.
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
