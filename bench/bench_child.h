// Running a benchmark's measurements in child processes of their own.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace bench {

using Figures = std::map<std::string, double>;

// "xvfb-run" when there is no display to show windows on, else empty.
QString DisplayWrapper();

// Runs `program` (this program when empty) with `args`, through `wrapper`
// when one is given, and reads the "key value" lines it prints; empty when
// it fails or takes longer than `timeoutMs`. The child and everything it
// starts get a temporary folder of their own as TMPDIR, removed once the
// child has ended: children end with _Exit (past the destructors that would
// remove their folders), and the engine's processes write there too.
Figures RunChild(const QStringList& args, const QString& wrapper = {}, int timeoutMs = 900000,
                 const QString& program = {});

}  // namespace bench
