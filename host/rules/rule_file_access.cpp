#include "rule_file_access.h"

#include <mutex>

namespace quorrel::rules {
namespace {

// One window per process, so one pair of grants; the commands read them on
// worker threads while the dialogs set them on the main one.
struct Grants {
    std::mutex mutex;
    std::string write;
    std::string read;
};

Grants& grants() {
    static Grants instance;
    return instance;
}

std::string& slot(Grants& all, RuleFileAccess access) {
    return access == RuleFileAccess::Write ? all.write : all.read;
}

}  // namespace

void grantRuleFile(RuleFileAccess access, std::string path) {
    Grants& all = grants();
    std::lock_guard lock(all.mutex);
    slot(all, access) = std::move(path);
}

bool ruleFileGranted(RuleFileAccess access, const std::string& path) {
    Grants& all = grants();
    std::lock_guard lock(all.mutex);
    const std::string& granted = slot(all, access);
    return !granted.empty() && granted == path;
}

void forgetRuleFiles() {
    Grants& all = grants();
    std::lock_guard lock(all.mutex);
    all.write.clear();
    all.read.clear();
}

std::string notGrantedText(const std::string& path) {
    return "未经对话框选定的规则文件：" + path;
}

}  // namespace quorrel::rules
