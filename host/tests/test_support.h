#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::testing {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// System error numbers that the tests provoke, as this system numbers them.
#ifdef _WIN32
inline constexpr int kErrorFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
inline constexpr int kErrorPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
inline constexpr int kErrorFileExists = 183;  // ERROR_ALREADY_EXISTS
inline constexpr int kErrorNotAFolder = 267;  // ERROR_DIRECTORY
#else
inline constexpr int kErrorFileNotFound = 2;  // ENOENT
inline constexpr int kErrorPathNotFound = 2;  // ENOENT
inline constexpr int kErrorFileExists = 17;   // EEXIST
inline constexpr int kErrorNotAFolder = 20;   // ENOTDIR
#endif

// The system's own description of an error number, followed by " (os error {code})".
std::string systemErrorText(int code);

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    // relative below this folder; its "/" become the system's separator.
    std::string operator/(const std::string& relative) const;

    // Writes a file (creating its folders) with the given content.
    std::string writeFile(const std::string& relative, const std::string& content = "") const;
    std::string makeFolder(const std::string& relative) const;

private:
    std::string path_;
};

// UTF-8 text to the library's path type and back, on every system.
std::filesystem::path toPath(const std::string& utf8);
std::string fromPath(const std::filesystem::path& path);

// Writes a file at a full path (creating its folders) with the given content.
std::string writeFileAt(const std::string& path, const std::string& content = "");
std::string makeFolderAt(const std::string& path);
std::string readFile(const std::string& path);
// Whether path names an entry, without following links.
bool exists(const std::string& path);
// Sets the last-write time of the entry itself (a link, not its target).
void setModifiedTime(const std::string& path, long long secondsSinceEpoch);
std::vector<std::string> listNames(const std::string& folder);

#ifdef _WIN32
// Whether the tests run under Wine rather than Windows.
bool runningUnderWine();

// Makes link a symbolic link to target; false when the system will not.
bool makeSymbolicLink(const std::string& link, const std::string& target, bool toFolder);

// Makes link a junction (a mount point) to the folder target; false when the
// system will not.
bool makeJunction(const std::string& link, const std::string& target);

// Denies everyone every access to path, or gives it back.
bool denyEveryone(const std::string& path);
void allowEveryone(const std::string& path);
#else
// Runs work in a child process that has given up root, if the tests run as
// root, and answers what work answered.
std::string runAsUnprivilegedUser(const std::function<std::string()>& work);

// A small FAT volume in an image file, mounted through FUSE (fusefat) in a
// temporary folder for as long as the object lives. Where it cannot be
// mounted (no FUSE, no fusefat or mkfs.vfat), mounted() is false and
// whyNotMounted() tells why.
class FuseFatVolume {
public:
    FuseFatVolume();
    FuseFatVolume(const FuseFatVolume&) = delete;
    FuseFatVolume& operator=(const FuseFatVolume&) = delete;
    ~FuseFatVolume();

    bool mounted() const { return whyNotMounted_.empty(); }
    const std::string& whyNotMounted() const { return whyNotMounted_; }
    // The volume's root folder.
    const std::string& path() const { return mountPoint_; }

private:
    TempDir home_;
    std::string mountPoint_;
    std::string whyNotMounted_;
};
#endif

// The UTF-16 code units of text as hex, "0063 DCE9", for messages about a name.
std::string hexUnits(std::u16string_view text);

}  // namespace quorrel::testing
