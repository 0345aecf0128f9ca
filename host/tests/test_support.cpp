/*
 * Builds the tests' temporary folders and files on std::filesystem, with names and paths held as
 * UTF-8 strings. Paths cross into the library's type and back through toPath and fromPath, and
 * TempDir turns relative names into full paths for the free functions to work on.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quorrel::testing {

namespace stdfs = std::filesystem;

// Passing char8_t makes the path read the bytes as UTF-8; plain char would be taken in the
// system's narrow encoding, which on Windows need not be UTF-8.
std::filesystem::path toPath(const std::string& utf8) {
    return stdfs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
    const stdfs::path base = stdfs::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path candidate = base / ("quorrel-test-" + std::to_string(random()));
        // False means the folder already exists, so another number is tried rather than sharing
        // it.
        if (stdfs::create_directory(candidate)) {
            path_ = fromPath(candidate);
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Give back permissions a test took away, so everything can be removed.
    const auto restore = [&](const stdfs::path& folder) {
        stdfs::permissions(folder, stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
    };
    restore(toPath(path_));
    for (auto it = stdfs::recursive_directory_iterator(
             toPath(path_), stdfs::directory_options::skip_permission_denied, ignored);
         it != stdfs::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the iterator steps into the folder, so a locked one is opened in time. Links
        // are left out because the change would reach their targets, perhaps outside this folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) restore(it->path());
    }
    stdfs::remove_all(toPath(path_), ignored);
}

std::string TempDir::operator/(const std::string& relative) const {
    std::string joined = path_ + kSeparator + relative;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(path_.size()), joined.end(), '/',
                 kSeparator);
    return joined;
}

std::string TempDir::writeFile(const std::string& relative, const std::string& content) const {
    return writeFileAt(*this / relative, content);
}

std::string TempDir::makeFolder(const std::string& relative) const {
    return makeFolderAt(*this / relative);
}

std::string writeFileAt(const std::string& path, const std::string& content) {
    stdfs::create_directories(toPath(path).parent_path());
    // The temporary stream closes at the end of the statement, before the path is returned; binary
    // mode keeps line ends as given.
    std::ofstream(toPath(path), std::ios::binary) << content;
    return path;
}

std::string makeFolderAt(const std::string& path) {
    stdfs::create_directories(toPath(path));
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(toPath(path), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(toPath(folder)))
        names.push_back(fromPath(entry.path().filename()));
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string hexUnits(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        // Room for a space, four digits and the terminating zero: 0x63 gives "0063" as the first
        // unit and " 0063" after another.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", unsigned(unit));
        out += buffer;
    }
    return out;
}

}  // namespace quorrel::testing
