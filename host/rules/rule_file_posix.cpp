/*
 * Replaces and reads rule files through POSIX descriptors. Writing fills a temporary file in the
 * target's folder, syncs and closes it, renames it over the target and then syncs the folder. That
 * order matters: the target's name must not point to the new file before its content is on disk.
 * Reading checks the opened descriptor, not the path, and enforces the size limit both before and
 * after the bytes are read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "../fs/os_error.h"
#include "rule_file.h"

namespace quorrel::rules {
namespace {

// Owns one descriptor and can't be copied, since two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);  // Don't retry close on EINTR: the descriptor is gone.
    }
    int get() const { return fd_; }
    // 0 or the error number of the close, which may report a failed write.
    int close() {
        const int result = ::close(fd_);
        // Keeps the destructor from closing the number again, which another thread may have been
        // given by then.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

fs::Done osFailure(int code) {
    return fs::Done::failure(fs::osErrorText(code));
}

// Returns 0 or an error number. A write may take only part of the bytes, so the loop goes on with
// the rest.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

// "/x/a" gives "/x", "/a" gives "/" and a bare "a" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable. Errors are ignored, because the new content is already in place
// by then.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode of the file being replaced, so that a rewrite keeps who may read
// it; a new file gets the usual rw-r--r--.
mode_t modeFor(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0644;
}

}  // namespace

std::string tooLargeText() {
    return "文件大于 1 MiB";
}

fs::Done writeRuleFile(const std::string& path, std::string_view content) {
    // The temporary file shares the target's folder because rename can't cross file systems;
    // "/x/a" gives "/x/.a.XXXXXX", whose last six characters mkostemp fills in.
    std::string temporary = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    Descriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return osFailure(errno);
    temporary.assign(name.data());

    // mkostemp creates the file readable by its owner only, so the mode is set explicitly; fchmod
    // isn't subject to the umask.
    int error = ::fchmod(file.get(), modeFor(path)) == 0 ? 0 : errno;
    if (error == 0) error = writeAll(file.get(), content);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    // Closes even after an earlier error, but the first error is the one reported.
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return osFailure(error);
    }
    syncFolder(folderOf(path));
    return fs::done();
}

fs::Result<std::string> readRuleFile(const std::string& path) {
    using Read = fs::Result<std::string>;
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the type check
    // below can refuse it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return Read::failure(fs::osErrorText(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return Read::failure(fs::osErrorText(errno));
    if (S_ISDIR(info.st_mode)) return Read::failure(fs::osErrorText(EISDIR));
    if (!S_ISREG(info.st_mode)) return Read::failure(fs::osErrorText(EINVAL));
    if (std::size_t(info.st_size) > kMaxRuleFileBytes) return Read::failure(tooLargeText());

    // Read one byte past the limit: a file that grew meanwhile is refused too.
    std::string content(kMaxRuleFileBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Read::failure(fs::osErrorText(errno));
        }
        if (got == 0) break;
        filled += std::size_t(got);
    }
    // Exactly 1048576 bytes pass; the extra byte in the buffer is what reveals a longer file.
    if (filled > kMaxRuleFileBytes) return Read::failure(tooLargeText());
    content.resize(filled);
    return Read::success(std::move(content));
}

}  // namespace quorrel::rules
