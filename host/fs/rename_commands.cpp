#include "file_commands.h"
#include "no_replace_rename.h"
#include "os_error.h"
#include "path_rules.h"

namespace quorrel::fs {

Done renameFile(const std::string& oldPath, const std::string& newName) {
    if (queryError(oldPath) != 0) return Done::failure("源文件不存在: " + oldPath);

    const auto folder = path_rules::parentOf(oldPath);
    if (!folder) return Done::failure("无法获取父目录: " + oldPath);

    const std::string target = path_rules::join(*folder, newName);
    if (const int error = renameWithoutReplacing(oldPath, target); error != 0) {
        return Done::failure("重命名失败: " + oldPath + " -> " + target +
                             ", 错误: " + osErrorText(error));
    }
    return done();
}

Done undoRename(const std::string& oldPath, const std::string& newPath) {
    if (const int error = renameWithoutReplacing(newPath, oldPath); error != 0) {
        return Done::failure(osErrorText(error));
    }
    return done();
}

}  // namespace quorrel::fs
