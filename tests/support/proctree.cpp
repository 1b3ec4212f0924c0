#include "tests/support/proctree.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace proctree {

namespace {
// Parts of the names of OpenGL drivers and of what they load.
const char* const kGlLibraries[] = {"/libGL.so", "/libGLX_", "/libEGL_", "libglapi", "_dri.so", "swrast",
                                    "libLLVM", "libgallium", "libvulkan"};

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

std::string ReadProc(long long pid, const std::string& what)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/" + what, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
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
    std::map<long long, long long> parent;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long long pid = name.toLongLong(&ok);
        if (ok)
            parent[pid] = ParentOf(pid);
    }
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
