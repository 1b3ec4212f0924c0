#include "tests/support/proctree.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace proctree {

namespace {
// Parts of the names of OpenGL drivers and of what they load.
const char* const kGlLibraries[] = {"/libGL.so", "/libGLX_", "/libEGL_", "libglapi", "_dri.so", "swrast",
                                    "libLLVM", "libgallium", "libvulkan"};

std::function<void(long long, const std::string&)>& betweenOpenAndRead()
{
    static std::function<void(long long, const std::string&)> hook;
    return hook;
}

// Whether the NUL-separated command line holds this argument.
bool hasArgument(long long pid, const std::string& argument)
{
    std::istringstream cmd(ReadProc(pid, "cmdline"));
    std::string arg;
    while (std::getline(cmd, arg, '\0'))
        if (arg == argument)
            return true;
    return false;
}
}  // namespace

void SetBetweenOpenAndRead(std::function<void(long long pid, const std::string& what)> hook)
{
    betweenOpenAndRead() = std::move(hook);
}

// Plain reads with their errors returned: a process that ends after the open
// makes the read fail (ESRCH), which a file stream would throw for.
std::string ReadProc(long long pid, const std::string& what)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + what;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    if (betweenOpenAndRead())
        betweenOpenAndRead()(pid, what);
    std::string text;
    char buf[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got > 0) {
            text.append(buf, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            text.clear();  // half a file would read as a different process
        break;
    }
    ::close(fd);
    return text;
}

long long ParentOf(long long pid)
{
    const std::string stat = ReadProc(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    long long ppid = -1;
    std::sscanf(stat.c_str() + close + 2, "%*c %lld", &ppid);
    return ppid;
}

std::vector<long long> ProcessTree(long long root)
{
    // A process listed but gone by its read has no parent (-1), so it and
    // whatever it had are not in the tree.
    std::map<long long, long long> parent;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long long pid = name.toLongLong(&ok);
        if (ok)
            parent[pid] = ParentOf(pid);
    }
    if (const auto r = parent.find(root); r == parent.end() || r->second < 0)
        return {};
    std::vector<long long> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, pp] : parent)
            if (pp == tree[i])
                tree.push_back(pid);
    return tree;
}

bool IsZygote(long long pid)
{
    return hasArgument(pid, "--type=zygote");
}

bool IsRenderer(long long pid)
{
    return hasArgument(pid, "--type=renderer") || (IsZygote(pid) && IsZygote(ParentOf(pid)));
}

std::set<std::pair<long long, std::string>> GlLibrariesMapped(long long root)
{
    std::set<std::pair<long long, std::string>> found;
    for (long long pid : ProcessTree(root)) {
        std::istringstream maps(ReadProc(pid, "maps"));
        std::string line;
        while (std::getline(maps, line))
            for (const char* lib : kGlLibraries)
                if (line.find(lib) != std::string::npos)
                    found.insert({pid, line.substr(line.find('/'))});
    }
    return found;
}

}  // namespace proctree
