// The child runs of the benchmark program.
#pragma once

#include <QString>

namespace bench {
// Prints "key value" lines for a script database of `sites` sites.
int RunSites(int argc, char** argv, int sites);
// Prints "key ms" lines for the window's work with a data line of
// `megabytes` MB: loading, the lists, the selection, a run's rows and pages.
int RunLongLine(int argc, char** argv, int megabytes);
// Starts the program in a copy of the sample folder and prints "key value"
// lines once its main window shows.
int RunStartup(int argc, char** argv, const QString& sampleFolder);
}  // namespace bench
