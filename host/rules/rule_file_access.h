#pragma once

#include <string>

// The rule-file commands touch only the path that the program's own save or
// open dialog answered last, so the page cannot name any other file.
namespace quorrel::rules {

enum class RuleFileAccess { Write, Read };

// The dialog for access answered path; it replaces the one granted before.
void grantRuleFile(RuleFileAccess access, std::string path);
bool ruleFileGranted(RuleFileAccess access, const std::string& path);
// Withdraws both grants.
void forgetRuleFiles();

// The refusal of a path that no dialog answered.
std::string notGrantedText(const std::string& path);

}  // namespace quorrel::rules
