// Names the program shows everywhere.
#pragma once

#include <QString>

namespace appinfo {
// The maker's web address as a bare host name.
inline constexpr const char* kMakerHost = "www.tarnfly.example";
inline constexpr const char* kProductName = "Tarnfly";
inline constexpr int kProgramVersion = 25;
// Where the maker can be reached by e-mail.
inline constexpr const char* kContactMail = "contact@tarnfly.example";

QString MakerHost();
QString MakerUrl();          // "https://" + host, no closing "/"
QString ApplicationTitle();  // product name, a blank, the host
}  // namespace appinfo
