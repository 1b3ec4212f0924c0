// What the engine's processes are, read from /proc: the lean test and the
// lean benchmark must recognise a renderer and an OpenGL library alike.
// Processes come and go while this reads: one that ends meanwhile is simply
// not there, and no read here ever throws.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace proctree {

// The text of /proc/<pid>/<what>, or empty when it cannot be read whole
// (the process has ended, or ends while it is read).
std::string ReadProc(long long pid, const std::string& what);
// The parent's process id, or -1.
long long ParentOf(long long pid);
// The process and all its descendants, the process first; empty when the
// process is gone.
std::vector<long long> ProcessTree(long long root);
bool IsZygote(long long pid);
// Renderers forked from the engine's zygote keep its command line; without a
// zygote they are started as renderers of their own.
bool IsRenderer(long long pid);
// (pid, path) of every OpenGL driver library, or library a driver loads,
// mapped in the tree. The vendor-neutral dispatch stubs every Qt program
// maps are not counted.
std::set<std::pair<long long, std::string>> GlLibrariesMapped(long long root);

// Called by ReadProc between opening a file and reading it, so that a test
// can end the process in that instant; empty to stop.
void SetBetweenOpenAndRead(std::function<void(long long pid, const std::string& what)> hook);

}  // namespace proctree
