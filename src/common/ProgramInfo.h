#pragma once

// The program's version text, compared with VersionInUse and sent in version notes.
inline constexpr char kProgramVersion[] = "2.22a";
// The program's web page and download page, named in banners, prompts and the about box.
inline constexpr char kWebPage[] = "https://vantor.example.net/";
inline constexpr char kDownloadPage[] = "https://vantor.example.net/download";
