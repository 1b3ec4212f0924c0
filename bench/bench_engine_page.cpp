// The floor for the lean bench's memory row: a minimal program with the
// browser engine, one page in a profile that keeps nothing, loading one
// local page, with the engine's own defaults (but for letting the local page
// post to a site) and no OpenGL. Once the page has posted and
// shows the answer, prints its process tree's memory as the lean bench counts
// the program's.
//
//   tarnfly_bench_engine_page <page file> <path the page posts to>
#include "bench/bench_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    // On the X platform without an OpenGL integration, as the program runs:
    // the engine would otherwise map a whole OpenGL driver, which the lean
    // bench counts in a row of its own.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString answer = QString::fromLocal8Bit(argv[2]);
    int status = 3;
    {
        QWebEngineProfile profile;
        // The one setting the page needs: a local page may post to a site.
        profile.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        QWebEnginePage page(&profile);
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
            if (!ok || page.url().path() != answer)
                return;
            // Held a moment, as the lean bench holds the program's page.
            QTimer::singleShot(300, &app, [&] {
                bench::Figures out;
                bench::PutTreeMemory(out, ::getpid());
                for (const auto& [key, value] : out)
                    std::printf("%s %.6f\n", key.c_str(), value);
                std::fflush(stdout);
                status = 0;
                app.quit();
            });
        });
        QTimer::singleShot(60000, &app, [&] { app.quit(); });
        page.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
        app.exec();
    }
    return status;
}
