#include <cerrno>
#include <optional>
#include <utility>

#include "file_commands.h"
#include "name_text.h"
#include "no_replace_rename.h"
#include "os_error.h"
#include "path_rules.h"

namespace quorrel::fs {
namespace {

// A new name is a name inside the file's own folder. It may address an
// existing sub-folder, but nothing that leads out of the folder: not an
// absolute path, not "..", and not a link to a folder elsewhere. A NUL would
// cut the name short where the system reads it.
std::optional<std::string> refusalOf(const std::string& folder, const std::string& newName) {
    if (newName.find('\0') != std::string::npos) return "新名称不能包含空字符";
    if (path_rules::leavesFolder(newName)) return "新名称不能离开文件所在的文件夹";
    for (const std::string& onTheWay : path_rules::foldersOnTheWay(newName)) {
        if (isLink(path_rules::join(folder, onTheWay)))
            return "新名称不能经由链接离开文件所在的文件夹";
    }
    return std::nullopt;
}

// The part of path below folder, or nothing when path does not lie below it.
std::optional<std::string> partBelow(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return std::nullopt;
    std::size_t rest = folder.size();
    if (!path_rules::isSeparator(folder.back()) &&
        (rest == path.size() || !path_rules::isSeparator(path[rest]))) {
        return std::nullopt;
    }
    while (rest < path.size() && path_rules::isSeparator(path[rest])) ++rest;
    if (rest == path.size()) return std::nullopt;
    return path.substr(rest);
}

// A rename from one full path to another keeps to one folder as renameFile
// does: one end lies in the folder, the other in it or in a sub-folder, and
// neither is reached through a link or climbs out of it.
std::optional<std::string> refusalOfEnds(const std::string& from, const std::string& to) {
    for (const auto& [end, other] : {std::pair(&from, &to), std::pair(&to, &from)}) {
        const auto folder = path_rules::parentOf(*end);
        if (!folder) continue;
        const auto endName = partBelow(*folder, *end), otherName = partBelow(*folder, *other);
        if (!endName || !otherName) continue;
        if (auto refusal = refusalOf(*folder, *endName)) return refusal;
        return refusalOf(*folder, *otherName);
    }
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) {
        return "新名称不能包含空字符";
    }
    return "新名称不能离开文件所在的文件夹";
}

// What the system answered a rename to target. A file system that takes only
// names of valid Unicode (a FAT card, through vfat or FUSE) refuses other
// bytes with EILSEQ, or EINVAL: then the name's bytes are told, since the page
// can show such a name only as a look-alike.
std::string moveErrorText([[maybe_unused]] const std::string& target, int error) {
#ifndef _WIN32
    if (error == EILSEQ ||
        (error == EINVAL && !name_text::isValidUtf8(path_rules::split(target).name))) {
        return "目标文件系统不接受这个名称（名称的字节：" +
               name_text::hexBytes(path_rules::split(target).name) + "）: " + osErrorText(error);
    }
#endif
    return osErrorText(error);
}

Done renameFailure(const std::string& oldPath, const std::string& target,
                   const std::string& error) {
    return Done::failure("重命名失败: " + oldPath + " -> " + target + ", 错误: " + error);
}

// The rename itself, with every reason it can fail but a missing source.
Done renameInFolder(const std::string& oldPath, const std::string& newName) {
    const auto folder = path_rules::parentOf(oldPath);
    if (!folder) return Done::failure("无法获取父目录: " + oldPath);
    const std::string target = path_rules::join(*folder, newName);
    if (const auto refusal = refusalOf(*folder, newName)) {
        return renameFailure(oldPath, target, *refusal);
    }
    if (const int error = renameWithoutReplacing(oldPath, target); error != 0) {
        return renameFailure(oldPath, target, moveErrorText(target, error));
    }
    return done();
}

}  // namespace

Done renameFile(const std::string& oldPath, const std::string& newName) {
    // The source is looked up only when the rename fails: a batch of renames
    // spends a third of its time on a look-up that nearly always succeeds. A
    // missing source is the reason given before any other.
    Done renamed = renameInFolder(oldPath, newName);
    if (!renamed.ok() && queryError(oldPath) != 0) {
        return Done::failure("源文件不存在: " + oldPath);
    }
    return renamed;
}

Done undoRename(const std::string& oldPath, const std::string& newPath) {
    if (const auto refusal = refusalOfEnds(newPath, oldPath)) return Done::failure(*refusal);
    if (const int error = renameWithoutReplacing(newPath, oldPath); error != 0) {
        // Every rename of a batch comes this way: a file that is gone is told
        // apart from the other failures, as renameFile tells it, and looked up
        // only once the rename has failed.
        if (queryError(newPath) != 0) return Done::failure("源文件不存在: " + newPath);
        return Done::failure(moveErrorText(oldPath, error));
    }
    return done();
}

}  // namespace quorrel::fs
