#include "../fs/path_rules.h"

#include <gtest/gtest.h>

namespace quorrel::fs::path_rules {
namespace {

TEST(PathRules, ParentOf) {
    const struct {
        std::string path;
        std::optional<std::string> parent;
    } cases[] = {
        {"a.txt", ""},
#ifdef _WIN32
        {"C:\\dir\\a.txt", "C:\\dir"},
        {"C:/dir/a.txt", "C:/dir"},
        {"C:\\dir\\\\a.txt", "C:\\dir"},
        {"C:\\dir\\sub\\", "C:\\dir"},
        {"C:\\a.txt", "C:\\"},
        {"C:a.txt", "C:"},
        {"\\\\server\\share\\a.txt", "\\\\server\\share\\"},
        {"\\\\server\\share\\dir\\a.txt", "\\\\server\\share\\dir"},
        {"\\a.txt", "\\"},
        {"C:\\", std::nullopt},
        {"C:/", std::nullopt},
        {"C:", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"\\\\server\\share\\", std::nullopt},
        {"\\", std::nullopt},
#else
        {"/dir/a.txt", "/dir"}, {"/dir//a.txt", "/dir"}, {"/dir/sub/", "/dir"}, {"/a.txt", "/"},
        {"dir\\a.txt", ""},     {"/", std::nullopt},     {"//", std::nullopt},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(parentOf(c.path), c.parent) << c.path;
}

TEST(PathRules, Join) {
    const struct {
        std::string folder, name, joined;
    } cases[] = {
#ifdef _WIN32
        {"C:\\dir", "a.txt", "C:\\dir\\a.txt"},
        {"C:/dir", "a.txt", "C:/dir\\a.txt"},
        {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
        {"C:\\dir/", "a.txt", "C:\\dir/a.txt"},
        {"C:\\", "a.txt", "C:\\a.txt"},
        {"C:", "a.txt", "C:a.txt"},
        {"C:\\dir", "sub/a.txt", "C:\\dir\\sub/a.txt"},
        {"C:\\dir", "D:\\a.txt", "D:\\a.txt"},
        {"C:\\dir", "\\\\server\\share\\a.txt", "\\\\server\\share\\a.txt"},
        {"C:\\dir", "\\a.txt", "C:\\a.txt"},
        {"\\\\server\\share\\dir", "\\a.txt", "\\\\server\\share\\a.txt"},
#else
        {"/dir", "a.txt", "/dir/a.txt"},
        {"/dir/", "a.txt", "/dir/a.txt"},
        {"/", "a.txt", "/a.txt"},
        {"/dir", "sub/a.txt", "/dir/sub/a.txt"},
        {"/dir", "/elsewhere/a.txt", "/elsewhere/a.txt"},
        {"/dir", "b\\a.txt", "/dir/b\\a.txt"},
#endif
        {"", "a.txt", "a.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathRules, WithoutTrailingSeparatorsKeepsRoots) {
    const struct {
        std::string folder, trimmed;
    } cases[] = {
#ifdef _WIN32
        {"C:\\dir\\", "C:\\dir"},
        {"C:\\dir/\\", "C:\\dir"},
        {"C:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"C:", "C:"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
#else
        {"/dir/", "/dir"},
        {"/dir//", "/dir"},
        {"/", "/"},
        {"//", "/"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutTrailingSeparators(c.folder), c.trimmed) << c.folder;
}

}  // namespace
}  // namespace quorrel::fs::path_rules
