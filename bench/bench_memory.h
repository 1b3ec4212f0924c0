// The memory of a process tree, counted one way for the program and for each
// reference it is set beside.
#pragma once

#include "bench/bench_child.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The number after `key` in `text` (a /proc file's "Key: value" lines), or -1.
long long Field(const std::string& text, const std::string& key);
// Physical frame numbers of the process's present pages (unsorted); `present`
// counts its present pages, so frame numbers that read as 0 (not root) can be
// told apart.
std::vector<uint64_t> Pfns(long long pid, long long& present);
void SortUnique(std::vector<uint64_t>& v);
// The tree's distinct physical pages (`tree_pages_mib`, or `pages_unreadable`
// when the frame numbers can't be read) and its Pss (`tree_pss_mib`).
void PutTreeMemory(Figures& out, long long root);

}  // namespace bench
