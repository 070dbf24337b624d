#pragma once

class LineSender;
class ProfileStore;

// Sends the autoexec script ([Misc] AutoExecFile, "autoexec.vtr" when empty) line by line,
// each piece as read from the file with its line feed. A missing file sends nothing.
void RunAutoexec(ProfileStore& profile, LineSender& sender);
