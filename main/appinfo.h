// Names the program shows everywhere.
#pragma once

#include "main/version.h"

#include <QString>

namespace appinfo {
// The maker's web address as a bare host name.
inline constexpr const char* kMakerHost = "www.tarnfly.example";
inline constexpr const char* kProductName = "Tarnfly";
// The number the update check compares: the version's digits without the
// dots ("2.5" gives 25).
constexpr int VersionNumber(const char* text)
{
    int n = 0;
    for (; *text; ++text)
        if (*text != '.')
            n = n * 10 + (*text - '0');
    return n;
}
inline constexpr int kProgramVersion = VersionNumber(kVersionText);
// Where the maker can be reached by e-mail.
inline constexpr const char* kContactMail = "contact@tarnfly.example";

QString MakerHost();
QString MakerUrl();          // "https://" + host, no closing "/"
QString ApplicationTitle();  // product name, a blank, the host
QString VersionText();       // as the main window shows it: "2.5"
}  // namespace appinfo
