/*
 * Turns the Latin-1 constants of appinfo.h into QStrings and composes the site URL and window
 * title from them.
 */
#include "main/appinfo.h"

namespace appinfo {
QString MakerHost()
{
    return QString::fromLatin1(kMakerHost);
}

QString MakerUrl()
{
    return QStringLiteral("https://") + MakerHost();
}

QString VersionText()
{
    return QString::fromLatin1(kVersionText);
}

QString ApplicationTitle()
{
    return QString::fromLatin1(kProductName) + QLatin1Char(' ') + MakerHost();
}
}  // namespace appinfo
