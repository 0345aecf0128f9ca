#pragma once

#include <optional>
#include <string>
#include <vector>

// The system's rules for taking paths apart and joining them.
namespace quorrel::fs::path_rules {

bool isSeparator(char c);

// The folder that holds path, or nothing when path is a root.
std::optional<std::string> parentOf(const std::string& path);

// The folder that holds path and path's last name; the folder is empty when
// path has no separator, and the name empty when path is a root.
struct SplitPath {
    std::string folder;
    std::string name;
};
SplitPath split(const std::string& path);

// name below folder; a name that is absolute on its own stands for itself.
std::string join(const std::string& folder, const std::string& name);

// Whether name, joined below a folder, would address something outside it: it
// is absolute, names a drive or share, begins with a separator, or has a
// component that climbs ("..").
bool leavesFolder(const std::string& name);

// The folders that name passes through below its folder, each as the part of
// name up to it: "a/b/c.txt" gives "a" and "a/b".
std::vector<std::string> foldersOnTheWay(const std::string& name);

// The folder argument as it appears in the records of its own files: trailing
// separators go, except for a root.
std::string withoutTrailingSeparators(const std::string& folder);

}  // namespace quorrel::fs::path_rules
