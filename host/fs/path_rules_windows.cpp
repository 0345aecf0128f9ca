#include <algorithm>
#include <cctype>

#include "path_rules.h"
#include "path_rules_system.h"

namespace quorrel::fs::path_rules {
namespace {

// Length of the drive or share prefix: "C:" is 2, "\\server\share" its whole length.
std::size_t prefixLength(const std::string& path) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return 2;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        std::size_t end = path.find_first_of("\\/", 2);
        if (end == std::string::npos) return path.size();
        end = path.find_first_of("\\/", end + 1);
        return end == std::string::npos ? path.size() : end;
    }
    return 0;
}

// Windows drops trailing dots and spaces from a component, so ".. " climbs as
// ".." does; a component of only dots and spaces with two dots or more is
// taken as climbing.
bool climbs(std::string_view component) {
    if (component.find_first_not_of(". ") != std::string_view::npos) return false;
    return std::count(component.begin(), component.end(), '.') >= 2;
}

}  // namespace

constinit const SystemRules kSystemRules{"\\/", prefixLength, climbs};

std::string join(const std::string& folder, const std::string& name) {
    const std::size_t namePrefix = prefixLength(name);
    if (namePrefix > 0) return name;  // a drive or share of its own
    if (!name.empty() && isSeparator(name.front()))
        return folder.substr(0, prefixLength(folder)) + name;
    if (folder.empty()) return name;
    // "C:" names the drive's current folder, below which names join directly.
    if (isSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':'))
        return folder + name;
    return folder + '\\' + name;
}

}  // namespace quorrel::fs::path_rules
