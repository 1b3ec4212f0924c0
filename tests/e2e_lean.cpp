// What a run costs the machine: no OpenGL library in any of the program's
// processes, and one renderer process for the whole run. On an X display when
// there is one to be had (a virtual one through xvfb-run), since the OpenGL
// stack comes in through the X platform.
#include "main/tarnmain.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_http.h"
#include "tests/support/proctree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 20000;
const char kChildVar[] = "TARNFLY_LEAN_CHILD";

class LeanE2eTest : public AppTest {
protected:
    // n sites whose pages post to the server; each answer asks for WebGL.
    void WriteSites(int n)
    {
        WriteSampleData(n);
        WriteFile(QStringLiteral("values.txt"),
                  server.PostingSites(n, {{"title", "AAAA"}},
                                      LoopbackHttpServer::AnswerPage("<canvas></canvas><script>document.querySelector("
                                                                     "'canvas').getContext('webgl');</script>ok")));
    }

    // Looks at the process tree now.
    void Look()
    {
        for (const auto& [pid, library] : proctree::GlLibrariesMapped(::getpid()))
            gl.insert(std::to_string(pid) + ": " + library);
        for (qint64 pid : proctree::ProcessTree(::getpid()))
            if (proctree::IsRenderer(pid))
                renderers.insert(pid);
            else if (proctree::IsZygote(pid))
                zygotes.insert(pid);
    }

    LoopbackHttpServer server;
    std::set<std::string> gl;
    std::set<qint64> renderers;
    std::set<qint64> zygotes;
};

TEST_F(LeanE2eTest, NoOpenGlAndOneRendererThroughARun)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (!qEnvironmentVariableIsSet(kChildVar) && !xvfb.isEmpty()) {
        // The same test in a process of its own on a virtual X display, with
        // the engine's flags as the program gets them (no --disable-gpu).
        QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(' ', Qt::SkipEmptyParts);
        flags.removeAll(QStringLiteral("--disable-gpu"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags.join(' '));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                           QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=LeanE2eTest.NoOpenGlAndOneRendererThroughARun")});
        ASSERT_TRUE(child.waitForFinished(180000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }

    SetOnline(true, 2);
    WriteSites(3);
    Look();
    CreateForms();
    ASSERT_NE(Form1, nullptr);
    TForm1* f = Form1;
    Look();
    QTimer watch;  // real time: the engine's processes come and go between steps
    QObject::connect(&watch, &QTimer::timeout, [this] { Look(); });
    watch.start(15);

    f->button2->Click();
    ASSERT_NE(f->WebBrowser2->Page(), nullptr);
    QList<QByteArray> loaded;  // paths of the server's pages the engine has loaded
    QObject::connect(f->WebBrowser2->Page(), &QWebEnginePage::loadFinished,
                     [&loaded, page = f->WebBrowser2->Page()] { loaded << page->url().path().toUtf8(); });
    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs)) << "site 0 not posted";
    for (int step = 1; step < 3; ++step) {
        SCOPED_TRACE(step);
        Advance(10000);
        ASSERT_TRUE(server.WaitForRequests(step + 1, kWaitMs)) << "site " << step << " not posted";
    }
    // The last reply's page has run its script (which asks for WebGL).
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.contains("/post/2"); }, kWaitMs));
    Advance(10000);
    EXPECT_EQ(f->Label7->Caption(), QStringLiteral("Submission completed successfully!"));
    watch.stop();
    Look();
    DestroyForms();
    Look();

    EXPECT_EQ(gl, std::set<std::string>{});
    EXPECT_EQ(renderers.size(), 1u) << "renderer processes started during the run";
    // Without the sandbox the renderer is started directly, with no zygotes held.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        EXPECT_EQ(zygotes.size(), 0u);
    }
}

}  // namespace
