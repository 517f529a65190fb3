#pragma once
// A message store of many rows for the benchmarks, made quickly.

#include <functional>
#include <string>

// Makes the store at `path` (the store itself makes the table and its
// pruning trigger) and puts `count` messages of `user` in it, the one of
// index i in class classOf(i), all of today. The pruning trigger scans the
// table after every insert, which would make filling it take minutes: it is
// dropped while the rows go in and made again by the store's own statement,
// so the file is what the program's files are. False on any failure.
bool FillNewsStore(const std::string& path, int count, const std::string& user,
                   const std::function<std::string(int)>& classOf);
