// The lean test's reading of /proc while processes come and go: a process
// that has ended, or ends between a file's open and its read, is not there,
// and nothing throws.
#include "tests/support/proctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A child process that waits until it is killed; End() kills and reaps it.
class Child {
public:
    Child() : pid_(::fork())
    {
        if (pid_ == 0)
            for (;;)
                ::pause();
    }
    ~Child() { End(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    long long Pid() const { return pid_; }
    void End()
    {
        if (alive_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        alive_ = false;
    }

private:
    pid_t pid_;
    bool alive_ = true;
};

bool Contains(const std::vector<long long>& tree, long long pid)
{
    return std::find(tree.begin(), tree.end(), pid) != tree.end();
}

class ProcTreeTest : public ::testing::Test {
protected:
    // Ends `child` when ReadProc has just opened `what` of it.
    static void EndAtOpen(Child& child, const std::string& what)
    {
        proctree::SetBetweenOpenAndRead([&child, what](long long pid, const std::string& file) {
            if (pid == child.Pid() && file == what)
                child.End();
        });
    }
    void TearDown() override { proctree::SetBetweenOpenAndRead({}); }
};

TEST_F(ProcTreeTest, AnEndedProcessIsGoneFromEveryReading)
{
    Child child;
    ASSERT_GT(child.Pid(), 0);
    // Alive, it is this process's child and in its tree.
    EXPECT_EQ(proctree::ParentOf(child.Pid()), ::getpid());
    EXPECT_FALSE(proctree::ReadProc(child.Pid(), "stat").empty());
    EXPECT_TRUE(Contains(proctree::ProcessTree(::getpid()), child.Pid()));
    EXPECT_EQ(proctree::ProcessTree(child.Pid()), std::vector<long long>{child.Pid()});

    child.End();
    EXPECT_EQ(proctree::ReadProc(child.Pid(), "stat"), "");
    EXPECT_EQ(proctree::ReadProc(child.Pid(), "cmdline"), "");
    EXPECT_EQ(proctree::ParentOf(child.Pid()), -1);
    EXPECT_FALSE(Contains(proctree::ProcessTree(::getpid()), child.Pid()));
    EXPECT_TRUE(proctree::ProcessTree(child.Pid()).empty());
    EXPECT_FALSE(proctree::IsRenderer(child.Pid()));
    EXPECT_TRUE(proctree::GlLibrariesMapped(child.Pid()).empty());
}

// Reading a /proc file of a process reaped after the open fails (ESRCH).
TEST_F(ProcTreeTest, AProcessEndingBetweenOpenAndReadReadsAsEmpty)
{
    for (const char* what : {"stat", "cmdline", "status", "maps", "smaps_rollup"}) {
        SCOPED_TRACE(what);
        Child child;
        ASSERT_GT(child.Pid(), 0);
        ASSERT_FALSE(proctree::ReadProc(child.Pid(), what).empty());
        EndAtOpen(child, what);
        std::string text = "unread";
        EXPECT_NO_THROW(text = proctree::ReadProc(child.Pid(), what));
        EXPECT_EQ(text, "");
    }
}

// The walks over a tree: the child ends while its file is read; the walk
// goes on without it, and a sibling that lives on is still found (in the
// walk's own tree when it makes one, else in the next).
TEST_F(ProcTreeTest, AProcessEndingDuringAWalkIsLeftOut)
{
    struct Case {
        const char* endsAt;
        std::function<std::vector<long long>()> walk;
    };
    const Case cases[] = {
        {"stat", [] { return proctree::ProcessTree(::getpid()); }},
        {"cmdline",
         [] {
             for (long long pid : proctree::ProcessTree(::getpid()))
                 proctree::IsRenderer(pid);
             return proctree::ProcessTree(::getpid());
         }},
        {"maps",
         [] {
             proctree::GlLibrariesMapped(::getpid());
             return proctree::ProcessTree(::getpid());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endsAt);
        Child ending, staying;
        ASSERT_GT(ending.Pid(), 0);
        ASSERT_GT(staying.Pid(), 0);
        EndAtOpen(ending, c.endsAt);
        std::vector<long long> tree;
        EXPECT_NO_THROW(tree = c.walk());
        EXPECT_FALSE(Contains(tree, ending.Pid()));
        EXPECT_TRUE(Contains(tree, staying.Pid()));
    }
}

}  // namespace
