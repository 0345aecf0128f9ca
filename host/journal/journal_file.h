#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../fs/result.h"
#include "journal_format.h"

// The system side of the journal: its folder, a locked file written and made
// durable, and the identity of the files a batch moves.
namespace quorrel::journal {

// The user's state folder for the program ($XDG_STATE_HOME/quorrel or
// ~/.local/state/quorrel on Linux, %LOCALAPPDATA%\Quorrel on Windows,
// ~/Library/Application Support/Quorrel on macOS); nothing when the system
// names no home.
std::optional<std::string> stateFolder();

// A file held under an exclusive lock while it is open, so that a program
// starting beside a running one leaves that one's journal alone. The lock
// goes with the process, however it ends.
class LockedFile {
public:
    LockedFile() = default;
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    // A new file at path; fails when one is there.
    static fs::Result<LockedFile> create(const std::string& path);
    // An existing file; fails with kInUse when another process holds it.
    static fs::Result<LockedFile> open(const std::string& path);

    static constexpr std::string_view kInUse = "in use";

    // 0 or the system's error number.
    int append(std::string_view bytes);
    int syncData();
    int syncAll();
    fs::Result<std::string> readAll();
    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

// Makes the folder's entries (a file created, renamed or removed) durable.
int syncFolder(const std::string& path);
// How a folder is made durable; tests put a seam here to see the order of flushes.
using FolderSync = std::function<int(const std::string& folder)>;
// 0 or the system's error number; folders already there are fine. When it
// makes folders, the folder that holds each one it made is flushed, so that
// the new folders are there after a power cut.
int makeFolders(const std::string& path, const FolderSync& sync = syncFolder);
int removeFile(const std::string& path);
// The names in folder, without "." and "..".
std::vector<std::string> namesIn(const std::string& folder);
// What path names, without following a link; not present when it names
// nothing. Where inode numbers are not stable, a regular file's first bytes
// are read for its fingerprint (never a FIFO's or a device's).
FileIdentity identityOf(const std::string& path);
FileIdentity identityOf(const std::string& path, bool inodeStable);
// identityOf for each name in folder, the folder opened once.
std::vector<FileIdentity> identitiesIn(const std::string& folder,
                                       const std::vector<const std::string*>& names);
bool entryExists(const std::string& path);
// Whether the file system that holds path keeps its inode numbers across
// mounts: only those the host knows to do so.
bool inodesStable(const std::string& path);

}  // namespace quorrel::journal
