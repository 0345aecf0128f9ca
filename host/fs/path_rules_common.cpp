/*
 * Takes paths apart by position, with the separators, prefix length and climbing test supplied by
 * kSystemRules. Most functions first find where the root ends and never cut into it, so a root
 * survives every trimming. Nothing here asks the file system; the answers come from the text
 * alone.
 */
#include "path_rules.h"
#include "path_rules_system.h"

namespace quorrel::fs::path_rules {
namespace {

bool hasRoot(const std::string& path, std::size_t prefix) {
    return path.size() > prefix && isSeparator(path[prefix]);
}

// Where the root ends: after the prefix and the separator that follows it.
std::size_t rootEnd(const std::string& path) {
    const std::size_t prefix = kSystemRules.prefixLength(path);
    return prefix + (hasRoot(path, prefix) ? 1 : 0);
}

// The end never falls below the root: with '/' as separator and no prefix, "/a//" ends at 2 and
// "//" at 1.
std::size_t endWithoutTrailingSeparators(const std::string& path) {
    const std::size_t root = rootEnd(path);
    std::size_t end = path.size();
    while (end > root && isSeparator(path[end - 1])) --end;
    return end;
}

std::size_t nextSeparator(const std::string& name, std::size_t from) {
    // The length is passed because a string_view's data need not end in a null.
    return name.find_first_of(kSystemRules.separators.data(), from, kSystemRules.separators.size());
}

}  // namespace

bool isSeparator(char c) {
    return kSystemRules.separators.find(c) != std::string_view::npos;
}

std::string withoutTrailingSeparators(const std::string& folder) {
    return folder.substr(0, endWithoutTrailingSeparators(folder));
}

std::optional<std::string> parentOf(const std::string& path) {
    const std::size_t root = rootEnd(path);
    const std::size_t end = endWithoutTrailingSeparators(path);
    // Also the answer for an empty path, whose root and end are both 0.
    if (end <= root) return std::nullopt;
    std::size_t cut = end;
    while (cut > root && !isSeparator(path[cut - 1])) --cut;
    // The cut keeps the separator before the last name, so it is trimmed here: "/a/b" is cut to
    // "/a/" and gives "/a". A bare "a" gives an empty string, not nothing.
    return withoutTrailingSeparators(path.substr(0, cut));
}

SplitPath split(const std::string& path) {
    const std::size_t root = rootEnd(path);
    const std::size_t end = endWithoutTrailingSeparators(path);
    // A root comes back exactly as it was given, trailing separators included.
    if (end <= root) return {path, ""};
    std::size_t cut = end;
    while (cut > root && !isSeparator(path[cut - 1])) --cut;
    return {withoutTrailingSeparators(path.substr(0, cut)), path.substr(cut, end - cut)};
}

bool leavesFolder(const std::string& name) {
    if (kSystemRules.prefixLength(name) > 0) return true;
    if (!name.empty() && isSeparator(name.front())) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = nextSeparator(name, start);
        // npos makes substr take the rest of the name, which is its last component.
        const std::size_t length = end == std::string::npos ? std::string::npos : end - start;
        if (kSystemRules.climbs(std::string_view(name).substr(start, length))) return true;
        if (end == std::string::npos) return false;
        // After a trailing separator start equals the size, which substr accepts, giving an empty
        // last component.
        start = end + 1;
    }
}

std::vector<std::string> foldersOnTheWay(const std::string& name) {
    std::vector<std::string> folders;
    for (std::size_t end = nextSeparator(name, 0); end != std::string::npos;
         end = nextSeparator(name, end + 1)) {
        // A separator at the very front has no folder before it. The part after the last separator
        // is never listed.
        if (end > 0) folders.push_back(name.substr(0, end));
    }
    return folders;
}

}  // namespace quorrel::fs::path_rules
