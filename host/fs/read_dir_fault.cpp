/*
 * Keeps one process-wide hook in an atomic pointer, so that set may swap it while a walk on
 * another thread calls check.
 */
#include "read_dir_fault.h"

#include <atomic>

namespace quorrel::fs::read_dir_fault {
namespace {

std::atomic<Hook> installed{nullptr};

}  // namespace

void set(Hook hook) {
    installed.store(hook);
}

int check(const std::string& folderPath, std::size_t entriesRead) {
    const Hook hook = installed.load(std::memory_order_relaxed);
    return hook == nullptr ? 0 : hook(folderPath, entriesRead);
}

}  // namespace quorrel::fs::read_dir_fault
