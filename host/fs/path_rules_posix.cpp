/*
 * Supplies the POSIX rules for splitting and joining paths: a slash is the one separator, and no
 * drive or share comes before the root.
 */
#include "path_rules.h"
#include "path_rules_system.h"

namespace quorrel::fs::path_rules {
namespace {

std::size_t noPrefix(const std::string&) {
    return 0;
}

bool climbs(std::string_view component) {
    return component == "..";
}

}  // namespace

constinit const SystemRules kSystemRules{"/", noPrefix, climbs};

std::string join(const std::string& folder, const std::string& name) {
    // An absolute name replaces folder.
    if (!name.empty() && isSeparator(name.front())) return name;
    if (folder.empty()) return name;
    if (isSeparator(folder.back())) return folder + name;
    return folder + '/' + name;
}

}  // namespace quorrel::fs::path_rules
