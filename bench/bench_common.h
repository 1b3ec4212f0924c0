// The child runs of the benchmark program.
#pragma once

#include <QString>

namespace bench {
// Prints "key value" lines for a script database of `sites` sites.
int RunSites(int argc, char** argv, int sites);
// Starts the program in a copy of the sample folder and prints "key value"
// lines once its main window shows.
int RunStartup(int argc, char** argv, const QString& sampleFolder);
}  // namespace bench
