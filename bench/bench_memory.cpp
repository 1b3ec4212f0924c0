#include "bench/bench_memory.h"

#include "tests/support/proctree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace bench {

using proctree::ProcessTree;
using proctree::ReadProc;

long long Field(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

namespace {

// Proportional set size of the tree in kB: shared pages count once overall.
long long TreePss(long long root)
{
    long long kb = 0;
    for (long long pid : ProcessTree(root))
        kb += std::max(0LL, Field(ReadProc(pid, "smaps_rollup"), "\nPss:"));
    return kb;
}

// Distinct physical pages of the whole tree in bytes: a page mapped by several
// of its processes, or twice by one, counts once; pages other programs also
// map count in full. -1 when the PFNs read as 0 (they need CAP_SYS_ADMIN).
double TreePages(long long root)
{
    std::vector<uint64_t> all;
    long long present = 0;
    for (long long pid : ProcessTree(root)) {
        std::vector<uint64_t> p = Pfns(pid, present);
        all.insert(all.end(), p.begin(), p.end());
    }
    if (all.empty())
        return present > 0 ? -1 : 0;
    SortUnique(all);
    return double(all.size()) * double(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Ranges whose Rss is 0 hold no present page and are skipped: the engine
// reserves hundreds of GB of address space it never touches.
std::vector<uint64_t> Pfns(long long pid, long long& present)
{
    std::vector<uint64_t> out;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    std::vector<uint64_t> buf(1 << 16);
    std::istringstream smaps(ReadProc(pid, "smaps"));
    std::string line;
    uint64_t lo = 0, hi = 0;
    while (std::getline(smaps, line)) {
        unsigned long long a = 0, b = 0;
        char dash = 0;
        // A range's header ("lo-hi perms ..."); its fields follow as "Key: value".
        if (std::sscanf(line.c_str(), "%llx%c%llx", &a, &dash, &b) == 3 && dash == '-') {
            lo = a;
            hi = b;
            continue;
        }
        if (line.rfind("Rss:", 0) != 0 || std::atoll(line.c_str() + 4) == 0)
            continue;
        for (uint64_t at = lo / page; at < hi / page;) {
            const size_t n = std::min<uint64_t>(buf.size(), hi / page - at);
            const ssize_t got = ::pread(fd, buf.data(), n * 8, off_t(at * 8));
            if (got <= 0)
                break;
            for (size_t i = 0; i < size_t(got) / 8; ++i)
                if (buf[i] >> 63) {  // present in RAM (bit 62 would be swap)
                    ++present;
                    if (const uint64_t pfn = buf[i] & ((1ULL << 55) - 1))
                        out.push_back(pfn);
                }
            at += uint64_t(got) / 8;
        }
    }
    ::close(fd);
    return out;
}

void SortUnique(std::vector<uint64_t>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

void PutTreeMemory(Figures& out, long long root)
{
    const double bytes = TreePages(root);
    if (bytes < 0)
        out["pages_unreadable"] = 1;
    else
        out["tree_pages_mib"] = bytes / (1024.0 * 1024.0);
    out["tree_pss_mib"] = TreePss(root) / 1024.0;
}

}  // namespace bench
