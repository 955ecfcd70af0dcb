// The platform seam and the output file on it, the same cases on Linux and
// (cross-compiled, under Wine) on Windows: names in Cyrillic and with
// spaces, long paths, a read-only output, an output another program holds
// open, a device as the output.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InputFile.h"
#include "OutputFile.h"
#include "Platform.h"

namespace kvadrix {
namespace {

namespace fs = std::filesystem;

// A fresh folder of ASCII name under the system's temporary folder; names
// inside it are made and read through the seam only.
class Folder {
public:
    Folder() {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() / ("kvadrix-platform-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string name(const std::string& base) const { return path_.string() + "/" + base; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool writeThrough(const std::string& name, const std::string& bytes) {
    OutputFile output;
    if (!output.create(name)) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), output.stream());
    return output.commit();
}

std::string readBack(const std::string& name) {
    std::string text;
    return readWholeFile(name, text, kWholeFileLimit) ? text : "(unreadable)";
}

// Only the named files are left: no temporary file of the output's.
std::size_t filesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(Platform, NamesOfEveryKindAreWrittenReplacedAndReadBack) {
    const std::string names[] = {
        "plain.dat",
        "Деталь №1_t.dat",         // Cyrillic, a blank and a sign beyond ASCII
        "with several  blanks.dat",
        std::string(120, 'd') + "/" + std::string(150, 'f') + ".dat",  // a path longer than 260 characters
    };
    for (const std::string& base : names) {
        SCOPED_TRACE(base);
        Folder folder;
        if (base.find('/') != std::string::npos) fs::create_directory(folder.path() / base.substr(0, base.find('/')));
        std::string name = folder.name(base);
        ASSERT_TRUE(writeThrough(name, "3 3##\r\nFIRST\r\n"));
        ASSERT_TRUE(writeThrough(name, "3 3##\r\nSECOND\r\n")) << "an earlier file is replaced";
        EXPECT_EQ("3 3##\r\nSECOND\r\n", readBack(name)) << "bytes as written, CR LF as they are";
        EXPECT_EQ(platform::FileKind::kRegular, platform::kindOf(name));
        std::FILE* opened = platform::openForReading(name);
        ASSERT_NE(nullptr, opened);
        EXPECT_EQ(platform::identityOf(name), platform::identityOf(opened)) << "one file by name and by stream";
        std::fclose(opened);
        EXPECT_TRUE(namesAnyOf(name, {*platform::identityOf(name)}));
        platform::removeFile(name.c_str());
        EXPECT_EQ(platform::FileKind::kMissing, platform::kindOf(name));
    }
}

TEST(Platform, AFolderIsNoPartProgramAndNoOutput) {
    Folder folder;
    EXPECT_EQ(nullptr, openPartProgram(folder.path().string()));
    EXPECT_EQ(EISDIR, errno);
    OutputFile output;
    EXPECT_FALSE(output.create(folder.path().string()));
    EXPECT_EQ(EISDIR, errno);
}

// Read-only: refused before anything is written, the file as it was. (As
// root on Linux the file is writable all the same and is replaced.)
TEST(Platform, AReadOnlyOutputIsKeptOrReplacedWhole) {
    Folder folder;
    std::string name = folder.name("read-only_t.dat");
    ASSERT_TRUE(writeThrough(name, "EARLIER"));
    fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    bool written = writeThrough(name, "LATER");
    EXPECT_EQ(written ? "LATER" : "EARLIER", readBack(name));
    EXPECT_EQ(written, platform::mayWrite(name));
    EXPECT_EQ(1u, filesIn(folder.path()));
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
}

// Another program reading the output: Linux replaces the name under it,
// Windows refuses (the reader did not share deletion) and keeps the earlier
// file. Either way the name holds one whole file and nothing else is left.
TEST(Platform, AnOutputHeldOpenIsKeptOrReplacedWhole) {
    Folder folder;
    std::string name = folder.name("held_t.dat");
    ASSERT_TRUE(writeThrough(name, "EARLIER"));
    std::ifstream reader(folder.path() / "held_t.dat", std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    bool written = writeThrough(name, "LATER");
    if (!written) {
        EXPECT_TRUE(errno == EBUSY || errno == EACCES) << errno;
    }
    reader.close();
    EXPECT_EQ(written ? "LATER" : "EARLIER", readBack(name));
    EXPECT_EQ(1u, filesIn(folder.path()));
}

// Whichever of the system's null devices this system has is written in
// place, and no file of that name appears.
TEST(Platform, TheNullDeviceIsWrittenInPlace) {
    int devices = 0;
    for (const char* name : {"/dev/null", "NUL", "nul.dat"}) {
        if (platform::kindOf(name, false) != platform::FileKind::kDevice) continue;
        SCOPED_TRACE(name);
        ++devices;
        OutputFile output;
        ASSERT_TRUE(output.create(name));
        EXPECT_TRUE(output.direct());
        EXPECT_EQ(7u, std::fwrite("RECORDS", 1, 7, output.stream()));
        EXPECT_TRUE(output.commit());
        EXPECT_EQ(platform::FileKind::kDevice, platform::kindOf(name, false));
    }
    EXPECT_GE(devices, 1);
}

// A whole file is read up to its limit and no further: a file of known size
// is refused unread, a device that never ends stops at the limit.
TEST(Platform, WholeFileReadsStopAtTheirLimit) {
    constexpr std::size_t kLimit = 100000;
    Folder folder;
    std::string atLimit = folder.name("at-limit.up"), pastLimit = folder.name("past-limit.up");
    ASSERT_TRUE(writeThrough(atLimit, std::string(kLimit, 'G')));
    ASSERT_TRUE(writeThrough(pastLimit, std::string(kLimit + 1, 'G')));
    std::string text;
    EXPECT_TRUE(readWholeFile(atLimit, text, kLimit));
    EXPECT_EQ(kLimit, text.size());
    struct Refused {
        const char* what;
        std::string name;
    };
    std::vector<Refused> refused = {{"one byte past the limit", pastLimit}};
    if (platform::kindOf("/dev/zero", false) == platform::FileKind::kDevice) refused.push_back({"an endless device", "/dev/zero"});
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        std::string read;
        errno = 0;
        EXPECT_FALSE(readWholeFile(r.name, read, kLimit));
        EXPECT_EQ(EFBIG, errno);
        EXPECT_LE(read.size(), kLimit) << "nothing past the limit is kept";
    }
}

TEST(Platform, ProcessorsAndTemporaryNames) {
    EXPECT_GE(platform::usableProcessors(), 1u);
    EXPECT_NE(platform::randomNumber(), platform::randomNumber());
    EXPECT_EQ("part_t.dat", platform::baseNameOf("folder/part_t.dat"));
    EXPECT_EQ("folder", platform::folderOf("folder/part_t.dat"));
    EXPECT_EQ(".", platform::folderOf("part_t.dat"));
}

// The system's folder of settings is there on every system (/etc,
// C:\ProgramData), after the user's.
TEST(Platform, SettingsFoldersEndWithTheSystemsOwn) {
    std::vector<std::string> folders = platform::configurationFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(platform::FileKind::kFolder, platform::kindOf(folders.back())) << folders.back();
}

}  // namespace
}  // namespace kvadrix
