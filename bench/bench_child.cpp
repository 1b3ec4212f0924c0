/*
 * Runs a benchmark child process, either this program or the given one, directly or under a
 * display wrapper, inside a temporary folder of its own. It collects each "key value" line of the
 * child's standard output into a map from name to number. A failure or a timeout yields an empty
 * map.
 */
#include "bench/bench_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

QString DisplayWrapper()
{
    // A variable that is unset or set to empty text counts as absent.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("xvfb-run");
    return {};
}

Figures RunChild(const QStringList& args, const QString& wrapper, int timeoutMs, const QString& program)
{
    const QString self = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    // QTemporaryDir removes the folder when it is destroyed at return.
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/tarnfly-bench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder for child %s\n", qPrintable(args.join(' ')));
        return {};
    }
    Figures f;
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            p.start(self, args);
        else
            p.start(wrapper, QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                         QStringLiteral("-screen 0 1024x768x24"), self} +
                                 args);
        if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "child %s %s failed\n", qPrintable(QFileInfo(self).fileName()),
                         qPrintable(args.join(' ')));
            p.kill();
            // After a kill the process gets up to 5 seconds to end before the figures gathered so
            // far, which are none at this point, are returned.
            p.waitForFinished(5000);
            return f;
        }
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            // Only lines with exactly one space are kept, so "fps 59.8" gives f["fps"] = 59.8. A
            // value that is not a number reads as 0.
            const QList<QByteArray> kv = line.split(' ');
            if (kv.size() == 2)
                f[kv[0].toStdString()] = kv[1].toDouble();
        }
    }
    return f;
}

}  // namespace bench
