// What the engine's processes are, read from /proc: the lean test and the
// lean benchmark must recognise a renderer and an OpenGL library alike.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace proctree {

// The text of /proc/<pid>/<what>, or empty when it cannot be read.
std::string ReadProc(long long pid, const std::string& what);
// The parent's process id, or -1.
long long ParentOf(long long pid);
// The process and all its descendants, the process first.
std::vector<long long> ProcessTree(long long root);
bool IsZygote(long long pid);
// Renderers forked from the engine's zygote keep its command line; without a
// zygote they are started as renderers of their own.
bool IsRenderer(long long pid);
// (pid, path) of every OpenGL driver library, or library a driver loads,
// mapped in the tree. The vendor-neutral dispatch stubs every Qt program
// maps are not counted.
std::set<std::pair<long long, std::string>> GlLibrariesMapped(long long root);

}  // namespace proctree
