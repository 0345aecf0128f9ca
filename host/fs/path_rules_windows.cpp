#include <algorithm>
#include <cctype>

#include "path_rules.h"

namespace quorrel::fs::path_rules {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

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

bool hasRoot(const std::string& path, std::size_t prefix) {
    return path.size() > prefix && isSeparator(path[prefix]);
}

std::size_t endWithoutTrailingSeparators(const std::string& path) {
    const std::size_t prefix = prefixLength(path);
    const std::size_t rootEnd = prefix + (hasRoot(path, prefix) ? 1 : 0);
    std::size_t end = path.size();
    while (end > rootEnd && isSeparator(path[end - 1])) --end;
    return end;
}

}  // namespace

std::string withoutTrailingSeparators(const std::string& folder) {
    return folder.substr(0, endWithoutTrailingSeparators(folder));
}

std::optional<std::string> parentOf(const std::string& path) {
    const std::size_t prefix = prefixLength(path);
    const std::size_t rootEnd = prefix + (hasRoot(path, prefix) ? 1 : 0);
    const std::size_t end = endWithoutTrailingSeparators(path);
    if (end <= rootEnd) return std::nullopt;
    std::size_t cut = end;
    while (cut > rootEnd && !isSeparator(path[cut - 1])) --cut;
    return withoutTrailingSeparators(path.substr(0, cut));
}

std::string join(const std::string& folder, const std::string& name) {
    const std::size_t namePrefix = prefixLength(name);
    if (namePrefix > 0) return name;  // a drive or share of its own
    if (!name.empty() && isSeparator(name.front()))
        return folder.substr(0, prefixLength(folder)) + name;
    if (folder.empty()) return name;
    if (isSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':'))
        return folder + name;
    return folder + '\\' + name;
}

}  // namespace quorrel::fs::path_rules

namespace quorrel::fs::path_rules {
namespace {

// Windows drops trailing dots and spaces from a component, so ".. " climbs as
// ".." does; a component of only dots and spaces with two dots or more is
// taken as climbing.
bool climbs(const std::string& component) {
    if (component.find_first_not_of(". ") != std::string::npos) return false;
    return std::count(component.begin(), component.end(), '.') >= 2;
}

}  // namespace

bool leavesFolder(const std::string& name) {
    if (prefixLength(name) > 0) return true;
    if (!name.empty() && isSeparator(name.front())) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("\\/", start);
        if (climbs(name.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

std::vector<std::string> foldersOnTheWay(const std::string& name) {
    std::vector<std::string> folders;
    for (std::size_t end = name.find_first_of("\\/"); end != std::string::npos;
         end = name.find_first_of("\\/", end + 1)) {
        if (end > 0) folders.push_back(name.substr(0, end));
    }
    return folders;
}

}  // namespace quorrel::fs::path_rules
