#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorrel::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file (creating its folders) with the given content.
    std::string writeFile(const std::string& relative, const std::string& content = "") const;
    std::string makeFolder(const std::string& relative) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool exists(const std::string& path);
void setModifiedTime(const std::string& path, long long secondsSinceEpoch);
std::vector<std::string> listNames(const std::string& folder);

// Runs work in a child process that has given up root, if the tests run as
// root, and answers what work answered.
std::string runAsUnprivilegedUser(const std::function<std::string()>& work);

}  // namespace quorrel::testing
