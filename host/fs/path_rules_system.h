#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the path rules of one system differ in. The walks over a path's
// components are written once over it (path_rules_common.cpp); each system's
// file defines kSystemRules.
namespace quorrel::fs::path_rules {

struct SystemRules {
    // The characters that end a component.
    std::string_view separators;
    // How much of path comes before its root: a drive ("C:") or a share
    // ("\\server\share"). Nothing where the system has neither.
    std::size_t (*prefixLength)(const std::string& path);
    // Whether a component, as the system reads it, names the folder above.
    bool (*climbs)(std::string_view component);
};

extern const SystemRules kSystemRules;

}  // namespace quorrel::fs::path_rules
