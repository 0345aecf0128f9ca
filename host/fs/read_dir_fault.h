#pragma once

#include <cstddef>
#include <string>

// Lets the tests make reading a folder's entries fail partway, which no
// ordinary folder does on demand.
namespace quorrel::fs::read_dir_fault {

// Asked before each entry of a folder is read, with the folder's path as the
// walk formed it and the number of entries read from it so far; an answer
// other than 0 is taken as the system's error for that read.
using Hook = int (*)(const std::string& folderPath, std::size_t entriesRead);

void set(Hook hook);

// 0 without a hook.
int check(const std::string& folderPath, std::size_t entriesRead);

}  // namespace quorrel::fs::read_dir_fault
