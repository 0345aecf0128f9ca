/*
 * Backs the host tests with POSIX system calls and shell commands: error text, link-aware file
 * checks, work run without root rights, and a real FAT volume. The volume's constructor probes for
 * FUSE and its tools, builds an image inside a temporary folder and mounts it there. The first
 * step that fails records a reason and ends the setup without throwing. The destructor unmounts
 * before that folder is removed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "test_support.h"

namespace quorrel::testing {

std::string systemErrorText(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

bool exists(const std::string& path) {
    // lstat looks at the link itself, so a dangling symbolic link still counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void setModifiedTime(const std::string& path, long long secondsSinceEpoch) {
    // The first entry is the access time, which UTIME_OMIT leaves as it was; only the second, the
    // modification time, changes.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secondsSinceEpoch), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string runAsUnprivilegedUser(const std::function<std::string()>& work) {
    if (::geteuid() != 0) return work();
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        constexpr uid_t kNobody = 65534;
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const std::string answer = work();
        const ssize_t written = ::write(fds[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    // Reading ends only once every write end is closed, hence the close above. Draining before
    // waitpid matters too: an answer larger than the pipe holds would block the child in write
    // while the parent waited for it.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

}  // namespace quorrel::testing

namespace quorrel::testing {
namespace {

bool hasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool isFuseMount(const std::string& path) {
    struct statfs fs {};
    constexpr long kFuseMagic = 0x65735546;
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
}

}  // namespace

FuseFatVolume::FuseFatVolume() : mountPoint_(home_.makeFolder("volume")) {
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        whyNotMounted_ = "FUSE is unavailable: /dev/fuse cannot be opened";
        return;
    }
    ::close(fuse);
    for (const char* program : {"mkfs.vfat", "fusefat", "fusermount"}) {
        if (!hasProgram(program)) {
            whyNotMounted_ =
                std::string(program) + " is not installed (Debian: dosfstools, fusefat)";
            return;
        }
    }
    const std::string image = home_ / "fat.img";
    // The size is in blocks of 1024 bytes, so 16384 makes a 16 MiB image.
    if (std::system(("mkfs.vfat -C '" + image + "' 16384 >/dev/null 2>&1").c_str()) != 0) {
        whyNotMounted_ = "mkfs.vfat could not make an image";
        return;
    }
    if (std::system(
            ("fusefat -o rw+ '" + image + "' '" + mountPoint_ + "' >/dev/null 2>&1").c_str()) !=
            0 ||
        !isFuseMount(mountPoint_)) {
        whyNotMounted_ = "fusefat could not mount the image";
    }
}

FuseFatVolume::~FuseFatVolume() {
    if (!mounted()) return;
    // Unmount before the temporary folder goes, or it would empty the volume
    // file by file, and not be able to remove the mount point.
    for (int attempt = 0; attempt < 50 && isFuseMount(mountPoint_); ++attempt) {
        if (std::system(("fusermount -u '" + mountPoint_ + "' >/dev/null 2>&1").c_str()) == 0)
            break;
        ::usleep(100000);
    }
}

}  // namespace quorrel::testing
