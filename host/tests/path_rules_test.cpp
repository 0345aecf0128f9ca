#include "../fs/path_rules.h"

#include <gtest/gtest.h>

namespace quorrel::fs::path_rules {
namespace {

TEST(PathRules, ParentOf) {
    // An empty parent and none at all differ: "a.txt" has the parent "", while a root gives
    // nullopt. Repeated separators count as one, and a trailing one does not make an empty name,
    // so /dir/sub/ gives /dir.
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

// The folder split off is what parentOf gives; the name is the last one.
TEST(PathRules, Split) {
    // For a root, where parentOf gives nullopt, split returns the root itself as the folder and an
    // empty name.
    const struct {
        std::string path, folder, name;
    } cases[] = {
        {"a.txt", "", "a.txt"},
#ifdef _WIN32
        {"C:\\dir\\a.txt", "C:\\dir", "a.txt"},
        {"C:\\a.txt", "C:\\", "a.txt"},
        {"C:\\", "C:\\", ""},
#else
        {"/dir/a.txt", "/dir", "a.txt"},
        {"/dir//照片 😀.jpg", "/dir", "照片 😀.jpg"},
        {"/dir/sub/", "/dir", "sub"},
        {"/a.txt", "/", "a.txt"},
        {"/", "/", ""},
#endif
    };
    for (const auto& c : cases) {
        // The qualification is needed: the variable split is already in scope in its own
        // initializer and would hide the function.
        const SplitPath split = path_rules::split(c.path);
        EXPECT_EQ(split.folder, c.folder) << c.path;
        EXPECT_EQ(split.name, c.name) << c.path;
    }
}

TEST(PathRules, Join) {
    // An absolute name replaces the folder, but on Windows \a.txt keeps the folder's drive or
    // share, so C:\dir gives C:\a.txt. Nothing is added after C:, because C:a.txt and C:\a.txt are
    // different files. Otherwise a backslash is added unless the folder already ends in a
    // separator of either kind.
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

TEST(PathRules, LeavesFolder) {
    // A ".." part counts wherever it stands, even in "sub/..", which ends in the folder itself.
    // Windows drops trailing dots and spaces, so there parts such as ".. ", ". ." and "..." count
    // as well, while "a.txt." is still a plain name.
    const struct {
        std::string name;
        bool leaves;
    } cases[] = {
        {"a.txt", false},
        {"sub/a.txt", false},
        {"..a", false},
        {"a..", false},
        {"..", true},
        {"../a.txt", true},
        {"sub/../../a.txt", true},
        {"sub/..", true},
        {"/a.txt", true},
#ifdef _WIN32
        {"sub\\..\\a.txt", true},
        {".. /a.txt", true},
        {"sub\\. .", true},
        {"C:a.txt", true},
        {"C:\\a.txt", true},
        {"\\a.txt", true},
        {"\\\\server\\share\\a.txt", true},
        {"a.txt.", false},
        {"sub/.../a", true},
#else
        {"sub\\..\\a.txt", false},
        {".. /a.txt", false},
        {"C:a.txt", false},
        {"sub/.../a", false},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(leavesFolder(c.name), c.leaves) << c.name;
}

TEST(PathRules, FoldersOnTheWay) {
    using Folders = std::vector<std::string>;
    // The result holds the text before each separator, outermost first, and the last part is left
    // out unless a separator follows it. Nothing is tidied, so "a//c.txt" gives "a" and then "a/".
    const struct {
        std::string name;
        Folders folders;
    } cases[] = {
        {"a.txt", {}},
        {"a/b/c.txt", {"a", "a/b"}},
        {"a//c.txt", {"a", "a/"}},
        {"a/", {"a"}},
#ifdef _WIN32
        {"a\\b/c.txt", {"a", "a\\b"}},
#else
        {"a\\b/c.txt", {"a\\b"}},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(foldersOnTheWay(c.name), c.folders) << c.name;
}

}  // namespace
}  // namespace quorrel::fs::path_rules
