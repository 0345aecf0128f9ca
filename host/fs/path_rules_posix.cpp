#include "path_rules.h"

namespace quorrel::fs::path_rules {

bool isSeparator(char c) {
    return c == '/';
}

namespace {

std::size_t endWithoutTrailingSeparators(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && isSeparator(path[end - 1])) --end;
    return end;
}

}  // namespace

std::string withoutTrailingSeparators(const std::string& folder) {
    return folder.substr(0, endWithoutTrailingSeparators(folder));
}

std::optional<std::string> parentOf(const std::string& path) {
    const std::size_t end = endWithoutTrailingSeparators(path);
    if (end == 0 || (end == 1 && isSeparator(path[0]))) return std::nullopt;
    const std::size_t lastSeparator = path.find_last_of('/', end - 1);
    if (lastSeparator == std::string::npos) return std::string();
    return withoutTrailingSeparators(path.substr(0, lastSeparator + 1));
}

std::string join(const std::string& folder, const std::string& name) {
    if (!name.empty() && isSeparator(name.front())) return name;
    if (folder.empty()) return name;
    if (isSeparator(folder.back())) return folder + name;
    return folder + '/' + name;
}

}  // namespace quorrel::fs::path_rules

namespace quorrel::fs::path_rules {

bool leavesFolder(const std::string& name) {
    if (!name.empty() && isSeparator(name.front())) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        if (name.compare(start, end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

std::vector<std::string> foldersOnTheWay(const std::string& name) {
    std::vector<std::string> folders;
    for (std::size_t end = name.find('/'); end != std::string::npos;
         end = name.find('/', end + 1)) {
        if (end > 0) folders.push_back(name.substr(0, end));
    }
    return folders;
}

}  // namespace quorrel::fs::path_rules
