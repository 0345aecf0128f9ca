// Names and paths as Windows has them: UTF-16 names, drive letters, names the
// system reserves, and paths longer than MAX_PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "../fs/file_commands.h"
#include "../fs/json_text.h"
#include "../fs/wide_text_windows.h"
#include "test_support.h"

namespace quorrel::fs {
namespace {

using testing::TempDir;

// The count is of copies, not of bytes or UTF-16 units: 62 emoji make 124 units and 248 bytes.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A name from the system, as the host holds it and as the page receives it.
TEST(WideText, RoundTripsChineseEmojiAndUnpairedSurrogates) {
    const struct {
        std::wstring wide;
        std::string utf8;
        std::string json;
    } cases[] = {
        {L"plain.txt", "plain.txt", R"("plain.txt")"},
        {L"\u4E2D\u6587 \U0001F600.txt", "中文 😀.txt", "\"中文 😀.txt\""},
        {std::wstring{L'x', wchar_t(0xD800), L'y'}, "x\xED\xA0\x80y", R"("x\ud800y")"},
        {std::wstring{L'x', wchar_t(0xDC00)}, "x\xED\xB0\x80", R"("x\udc00")"},
        {std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, "\xED\xB8\x80\xED\xA0\xBD",
         R"("\ude00\ud83d")"},
    };
    for (const auto& c : cases) {
        // The length is passed along, so the conversion need not look for the end of the string.
        const std::string utf8 = fromWide(c.wide.c_str(), static_cast<int>(c.wide.size()));
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_EQ(toWide(utf8), c.wide);
        EXPECT_EQ(json::quoted(utf8), c.json);
    }
}

// Wine reaches any path however long, so only this table shows the form that
// Windows needs past MAX_PATH.
TEST(WideText, PathsPastMaxPathTakeTheExtendedForm) {
    const std::string longName = repeated("n", 250);
    const struct {
        std::string path;
        std::wstring system;
    } cases[] = {
        {"C:\\dir\\a.txt", L"C:\\dir\\a.txt"},
        {"C:/dir/a.txt", L"C:/dir/a.txt"},
        {"C:\\dir\\" + longName, L"\\\\?\\C:\\dir\\" + toWide(longName)},
        {"C:/dir/sub/../" + longName, L"\\\\?\\C:\\dir\\" + toWide(longName)},
        {"C:\\dir\\.\\" + longName + "\\*", L"\\\\?\\C:\\dir\\" + toWide(longName) + L"\\*"},
        {"\\\\server\\share\\" + longName, L"\\\\?\\UNC\\server\\share\\" + toWide(longName)},
        {"\\\\?\\C:\\dir\\" + longName, L"\\\\?\\C:\\dir\\" + toWide(longName)},
    };
    for (const auto& c : cases) EXPECT_EQ(toSystemPath(c.path), c.system) << c.path;
}

// Each name goes on disk, is listed and measured, and comes back by undo. The
// temporary folder's path and a long name together pass MAX_PATH (260).
TEST(NamesWindows, LongAndNonAsciiNamesRoundTripThroughTheSystem) {
    TempDir dir;
    // The lengths respect both limits, 255 UTF-16 units on NTFS and 255 UTF-8 bytes under Wine on
    // Linux. 85 Chinese characters take 255 bytes, and 62 emoji with .txt take 252 bytes but only
    // 128 units.
    const std::string names[] = {
        repeated("n", 255),
        repeated("中", 85),
        repeated("😀", 62) + ".txt",
        "中文 😀 ünïcödé.txt",
    };
    for (const std::string& name : names) {
        const std::string a = dir.writeFile("a.txt", "content");
        const auto renamed = renameFile(a, name);
        ASSERT_TRUE(renamed.ok()) << renamed.error();
        // The names are read back from the disk, so a name that was cut or altered on the way
        // shows here even though the rename reported success.
        EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{name});

        const auto listed = readDir(dir.path());
        ASSERT_TRUE(listed.ok()) << listed.error();
        ASSERT_EQ(listed.value().files.size(), 1u);
        EXPECT_EQ(listed.value().files[0].name, name);
        EXPECT_EQ(listed.value().files[0].size, 7u);

        const auto measured = getFileMetadata(dir / name);
        ASSERT_TRUE(measured.ok()) << measured.error();
        EXPECT_EQ(measured.value().size, 7u);

        const auto undone = undoRename(a, dir / name);
        ASSERT_TRUE(undone.ok()) << undone.error();
        EXPECT_EQ(testing::readFile(a), "content");
        EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
        // The next round expects its file to be the only one in the folder.
        std::filesystem::remove(testing::toPath(a));
    }
}

TEST(NamesWindows, TheLongestNonAsciiNamesSkippedUnderWine) {
    if (testing::runningUnderWine()) {
        GTEST_SKIP() << "Wine keeps names as UTF-8 on a Linux file system, where a name ends at "
                        "255 bytes: 255 Chinese characters take 765";
    }
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    // 255 characters of one UTF-16 unit each are the most that an NTFS name can hold.
    const std::string name = repeated("中", 255);
    ASSERT_TRUE(renameFile(a, name).ok());
    const auto listed = readDir(dir.path());
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed.value().files.size(), 1u);
    EXPECT_EQ(listed.value().files[0].name, name);
    ASSERT_TRUE(undoRename(a, dir / name).ok());
    EXPECT_EQ(testing::readFile(a), "A");
}

// Two files whose names differ only in an unpaired surrogate stay two files,
// each listed, renamed and renamed back under its own name.
TEST(NamesWindows, UnpairedSurrogatesPassThroughAsTheyAreSkippedUnderWine) {
    if (testing::runningUnderWine()) {
        GTEST_SKIP() << "Wine cannot keep an unpaired surrogate in a name on a Linux file system";
    }
    TempDir dir;
    // The names hold D800 and DC00. A conversion that put U+FFFD in place of unpaired surrogates
    // would make them the same name.
    const std::string names[] = {"x\xED\xA0\x80y.txt", "x\xED\xB0\x80y.txt"};
    for (const std::string& name : names) {
        const std::wstring path = toWide(dir / name);
        // CREATE_NEW fails when the file exists, so two names that fell together would be caught
        // at the second one. The share mode is 0, so the handle has to be closed before the
        // renames below can work.
        HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        ::CloseHandle(file);
    }
    const auto listed = readDir(dir.path());
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> listedNames;
    for (const FileInfo& file : listed.value().files) listedNames.push_back(file.name);
    // names is already in byte order, A0 before B0 in the third byte, so sorting the listing is
    // enough to compare the two.
    std::sort(listedNames.begin(), listedNames.end());
    EXPECT_EQ(listedNames, std::vector<std::string>(std::begin(names), std::end(names)));

    // ED AF BF stands for DBFF, the last high surrogate, so the new name has an unpaired one as
    // well.
    const std::string renamedName = "z\xED\xAF\xBF.txt";
    const auto renamed = renameFile(dir / names[0], renamedName);
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    // Asking the system directly keeps this check independent of readDir: the old name must be
    // gone and the new one present.
    EXPECT_EQ(::GetFileAttributesW(toWide(dir / names[0]).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(toWide(dir / renamedName).c_str()), INVALID_FILE_ATTRIBUTES);
    const auto undone = undoRename(dir / names[0], dir / renamedName);
    ASSERT_TRUE(undone.ok()) << undone.error();
    for (const std::string& name : names)
        EXPECT_NE(::GetFileAttributesW(toWide(dir / name).c_str()), INVALID_FILE_ATTRIBUTES);
}

// Windows compares names without letter case: a name that differs from a
// taken one only in case is taken.
TEST(RenameFileWindows, ANameTakenInAnotherLetterCaseIsRefused) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    dir.writeFile("b.txt", "B");
    // The message repeats the name as it was asked for, B.TXT, not as the disk has it.
    const auto result = renameFile(a, "B.TXT");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "重命名失败: " + a + " -> " + (dir / "B.TXT") +
                                  ", 错误: " + testing::systemErrorText(testing::kErrorFileExists));
    EXPECT_EQ(testing::listNames(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(testing::readFile(dir / "b.txt"), "B");
}

TEST(RenameFileWindows, ChangesOnlyTheLetterCaseOnDiskSkippedUnderWine) {
    if (testing::runningUnderWine()) {
        GTEST_SKIP() << "Wine answers a rename that changes only the letter case with success "
                        "and keeps the old name on disk";
    }
    TempDir dir;
    const std::string old = dir.writeFile("photo.JPG", "P");
    // Looked up without letter case, the new name finds the file being renamed. That match must
    // not count as a taken name, or a change of case would be refused.
    ASSERT_TRUE(renameFile(old, "Photo.jpg").ok());
    // Only a listing can prove the change, since opening the file works under either spelling.
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"Photo.jpg"});
    const auto listed = readDir(dir.path());
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed.value().files.size(), 1u);
    EXPECT_EQ(listed.value().files[0].name, "Photo.jpg");
}

// A file that another program holds open without letting others delete it
// cannot be renamed on Windows; the refusal names the system's reason.
TEST(RenameFileWindows, AFileInUseIsRefusedAndKeepsItsName) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    HANDLE held = ::CreateFileW(toWide(a).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is closed before the first check that can leave the test, so a failure does not
    // keep the file open while the temporary folder is being deleted.
    const auto result = renameFile(a, "b.txt");
    ::CloseHandle(held);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "重命名失败: " + a + " -> " + (dir / "b.txt") + ", 错误: " +
                                  testing::systemErrorText(32));  // ERROR_SHARING_VIOLATION
    EXPECT_EQ(testing::listNames(dir.path()), std::vector<std::string>{"a.txt"});
}

// Names that Windows reserves for devices, or would silently change (trailing
// dots and spaces go), or cannot hold are refused as invalid names; the file
// keeps its name.
TEST(RenameFileWindows, RefusesNamesWindowsForbids) {
    TempDir dir;
    const std::string a = dir.writeFile("a.txt", "A");
    const std::string invalidName = testing::systemErrorText(123);  // ERROR_INVALID_NAME
    // A device name counts in any letter case and with any extension, so Aux.tar.gz is refused for
    // its part before the first dot. COM¹ is there because Windows takes superscript digits as
    // port numbers too. On NTFS ab:c would not fail by itself but write a stream c of a file ab.
    const std::string names[] = {
        "CON", "con.txt", "NUL",  "Aux.tar.gz", "PRN ", "COM1", "lpt9.log", "COM¹",
        "b.",  "b.txt.",  "b ",   "b. .",       "a<b",  "a>b",  "a\"b",     "a|b",
        "a?b", "a*b",     "ab:c", "sub\\CON",   "a\tb", "COM0",
    };
    // The folder exists so that sub\CON is refused for its name and not for a missing folder.
    dir.makeFolder("sub");
    for (const std::string& name : names) {
        const auto result = renameFile(a, name);
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_EQ(result.error(),
                  "重命名失败: " + a + " -> " + (dir / name) + ", 错误: " + invalidName)
            << name;
    }
    // No stray file may be left either: had "b." gone through to the system, it would be here as
    // b.
    EXPECT_EQ(testing::listNames(dir.path()), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(testing::readFile(a), "A");
}

TEST(RenameFileWindows, KeepsNamesThatOnlyLookReserved) {
    TempDir dir;
    // Each name misses the rule narrowly: COM10 has two digits, LPT has none, con1 has one where
    // CON takes none, and nul-x is a different word before its dot. Dots at the start or in the
    // middle are not trailing ones.
    const std::string names[] = {"CONSOLE", "con1", "nul-x.txt", ".b", "b..c", "COM10", "LPT"};
    for (const std::string& name : names) {
        // Each rename frees a.txt for the next round. The content is the new name, so every file
        // can be told from those already in the folder.
        const std::string a = dir.writeFile("a.txt", name);
        const auto result = renameFile(a, name);
        ASSERT_TRUE(result.ok()) << name << ": " << result.error();
        EXPECT_EQ(testing::readFile(dir / name), name);
    }
}

// The root of a drive: a drive letter made for the test that stands for a
// temporary folder, or under Wine, whose DefineDosDeviceW makes no drive that
// paths reach, the empty spare drive that the test command gives.
class DriveRootWindows : public ::testing::Test {
protected:
    // The spare drive comes first, and then no letter is defined. The variable has to hold the
    // drive without a separator, such as Q:, because one is added here and the tests cut the drive
    // out as the first two characters. An empty root_ afterwards means that there is no usable
    // drive, and the test is skipped.
    void SetUp() override {
        if (const char* spare = std::getenv("QUORREL_TEST_SPARE_DRIVE"); spare && *spare) {
            root_ = std::string(spare) + "\\";
        } else {
            defineDrive();
        }
        if (root_.empty()) {
            GTEST_SKIP() << "no drive letter could be made, and no spare drive was given "
                            "(QUORREL_TEST_SPARE_DRIVE)";
        }
    }

    // Googletest calls this after a skipped SetUp too, hence the early return. Everything at the
    // root is deleted, on a spare drive as well, so the next test starts from an empty one. This
    // has to come before the letter is removed, because the paths go through it. defined_ is empty
    // for a spare drive, which is left in place.
    void TearDown() override {
        if (root_.empty()) return;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(testing::toPath(root_), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        if (!defined_.empty())
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, toWide(defined_).c_str(), nullptr);
    }

    // An output stream does not create folders, so those in relative are made first: "s/b.txt"
    // needs s.
    void write(const std::string& relative, const std::string& content = "") {
        const std::filesystem::path path = testing::toPath(root_ + relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string root_;  // "Q:\\"

private:
    // Tries the letters Q to Z until one can be defined and stops there, even if the new drive
    // turns out not to be reachable.
    void defineDrive() {
        const DWORD used = ::GetLogicalDrives();
        for (wchar_t letter = L'Q'; letter <= L'Z'; ++letter) {
            // Bit 0 stands for A, so Q is bit 16.
            if (used & (1u << (letter - L'A'))) continue;
            const std::wstring device{letter, L':'};
            if (!::DefineDosDeviceW(0, device.c_str(), toWide(folder_.path()).c_str())) continue;
            defined_ = fromWide(device.c_str());
            // A successful definition does not prove that paths reach the drive, as under Wine.
            // root_ is set only once the root answers as a folder; otherwise it stays empty and
            // SetUp skips.
            const DWORD attributes = ::GetFileAttributesW((device + L"\\").c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                root_ = defined_ + "\\";
            return;
        }
    }

    // Holds the files behind a defined letter. As a member it is deleted after TearDown, when the
    // letter is already gone.
    TempDir folder_;
    std::string defined_;  // "Q:"
};

TEST_F(DriveRootWindows, ListingTheRootKeepsItsSeparator) {
    // An empty root has no "." and "..", so its enumeration finds nothing at all.
    const auto empty = readDir(root_);
    // FindFirstFileW reports such a root as "file not found", which has to come out as an empty
    // listing and not as an error.
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_TRUE(empty.value().files.empty());

    write("a.txt");
    write("s/b.txt");
    const std::string drive = root_.substr(0, 2);
    for (const std::string& root : {drive + "\\", drive + "/"}) {
        const auto result = readDir(root);
        ASSERT_TRUE(result.ok()) << root << ": " << result.error();
        ASSERT_EQ(result.value().files.size(), 2u);
        for (const FileInfo& record : result.value().files)
            EXPECT_EQ(record.path, record.name == "a.txt" ? root : root + "s") << root;
    }
}

TEST_F(DriveRootWindows, RenamesAtTheRootAndTheRootHasNoParent) {
    write("a.txt", "A");
    const auto renamed = renameFile(root_ + "a.txt", "b.txt");
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    EXPECT_EQ(testing::listNames(root_), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(testing::readFile(root_ + "b.txt"), "A");
    // A root has no parent folder to hold a new name, so the call is refused with 无法获取父目录 (cannot
    // get the parent folder).
    const auto result = renameFile(root_, "x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "无法获取父目录: " + root_);
}

}  // namespace
}  // namespace quorrel::fs
