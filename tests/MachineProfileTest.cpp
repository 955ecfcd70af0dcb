// The machine profile: a full file read into its fields, every kind of bad
// file refused with its line and key, the installed template read as
// nothing set, what is missing said, and where the file is looked for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MachineProfile.h"
#include "Texts.h"

namespace kvadrix::machine {
namespace {

namespace fs = std::filesystem;

// Feeds text straight to the parser under a made-up file name, so the parsing tests touch no disk
// and every expected message can begin with "shop.toml:" and a line number.
ProfileReading parsed(const std::string& text) { return parseProfile(text, "shop.toml"); }

// The rate and limit fields are optionals, so this asks whether a value is present, not whether it
// is non-zero: a stored 0 counts as set. A single tool, even one with no values, also makes it
// false. The machine's number is not looked at.
bool nothingSet(const Machine& machine) {
    for (int axis = 0; axis < kAxes; ++axis) {
        if (machine.travel[axis].min || machine.travel[axis].max || machine.rapid[axis] || machine.acceleration[axis]) {
            return false;
        }
    }
    return !machine.feedLimit && !machine.safeZ && !machine.stock && machine.tools.empty();
}

// Only machine 2 is described, so the test also shows that values do not leak into machines 1 and
// 3. Whole and fractional numbers are mixed because both must be accepted for the same kinds of
// field.
TEST(MachineProfile, ReadsEveryValueIntoItsField) {
    // The text uses several TOML spellings on purpose: table headings, inline tables, a dotted key
    // and a quoted tool name with a space and Cyrillic letters. All of them must end up in the
    // same structure.
    ProfileReading reading = parsed(R"(
[machine.2]
feed_limit = 8000
safe_z = 50.5
travel = { x_min = -400, x_max = 400, y_min = -250, y_max = 250.5, z_min = -300, z_max = 0 }
rapid = { x = 12000, y = 10000.5, z = 6000 }
acceleration.z = 150
stock = { x_min = 0, x_max = 120, y_min = -40, y_max = 40, z_min = -25, z_max = 0 }

[machine.2.tools.T12]
diameter = 12
shape = "flat"
[machine.2.tools."Фреза R3"]
diameter = 6
shape = "ball"
[machine.2.tools.T20]
diameter = 20
shape = "corner"
corner_radius = 2.5
)");
    ASSERT_EQ("", reading.error);
    EXPECT_EQ("shop.toml", reading.profile.fileName);
    const Machine& m = *reading.profile.machine(2);
    EXPECT_EQ(2, m.number);
    // An optional equals a plain number only when it holds a value, so these comparisons check
    // presence as well as the number.
    EXPECT_EQ(8000, m.feedLimit);
    EXPECT_EQ(50.5, m.safeZ);
    EXPECT_EQ(-400, m.travel[kX].min);
    EXPECT_EQ(400, m.travel[kX].max);
    EXPECT_EQ(250.5, m.travel[kY].max);
    EXPECT_EQ(-300, m.travel[kZ].min);
    EXPECT_EQ(0, m.travel[kZ].max);
    EXPECT_EQ(12000, m.rapid[kX]);
    EXPECT_EQ(10000.5, m.rapid[kY]);
    EXPECT_EQ(6000, m.rapid[kZ]);
    // The dotted key acceleration.z names one axis. The others must stay unset, not become 0.
    EXPECT_FALSE(m.acceleration[kX]);
    EXPECT_EQ(150, m.acceleration[kZ]);
    ASSERT_TRUE(m.stock);
    EXPECT_EQ(120, m.stock->max[kX]);
    EXPECT_EQ(-40, m.stock->min[kY]);
    // The bottom of the stock is its lower Z side, here z_min = -25.
    EXPECT_EQ(-25, m.stock->bottom());
    ASSERT_EQ(3u, m.tools.size());
    const Tool* ball = m.findTool("Фреза R3");
    ASSERT_NE(nullptr, ball);
    EXPECT_EQ(6, ball->diameter);
    EXPECT_EQ(ToolShape::kBall, ball->shape);
    EXPECT_EQ(ToolShape::kFlat, m.findTool("T12")->shape);
    EXPECT_EQ(2.5, m.findTool("T20")->cornerRadius);
    // An unknown tool name gives a null pointer, and so does a machine number past the last one,
    // as checked below. Callers have to test the result before using it.
    EXPECT_EQ(nullptr, m.findTool("T13"));
    EXPECT_TRUE(nothingSet(*reading.profile.machine(1)));
    EXPECT_TRUE(nothingSet(*reading.profile.machine(3)));
    EXPECT_EQ(nullptr, reading.profile.machine(4));
}

// Each row is parsed on its own and must give its message and an empty profile. A new refusal in
// the parser needs a row here with the line it reports.
TEST(MachineProfile, RefusesABadFileNamingTheLineAndTheKey) {
    struct Case {
        const char* text;
        const char* error;  // the whole message, or its start for the TOML reader's own words
    };
    // Some rows fix less obvious rules. The name 01 is refused although it reads as the number 1.
    // inf would pass a "greater than zero" test, so it is refused as not a number. A reversed pair
    // is reported at the line of its min, even when max comes first. Travel fails only when min
    // exceeds max, but stock also fails when they are equal. A missing stock side has no line of
    // its own, so the table's line is given, and an unknown key is reported before a missing side.
    // A corner radius of 5.5 fails because half of diameter 10 is 5.
    const Case cases[] = {
        // --- keys
        {"speed = 1\n", "shop.toml:1: неизвестный ключ speed"},
        {"[machine.4]\n", "shop.toml:1: нет станка с номером 4: в файле описывают станки 1, 2 и 3"},
        {"[machine.01]\n", "shop.toml:1: нет станка с номером 01: в файле описывают станки 1, 2 и 3"},
        {"[machine.1]\nfeed = 5\n", "shop.toml:2: неизвестный ключ machine.1.feed"},
        {"[machine.1.rapid]\nx = 5\nw = 5\n", "shop.toml:3: неизвестный ключ machine.1.rapid.w"},
        {"[machine.1.travel]\nx = 5\n", "shop.toml:2: неизвестный ключ machine.1.travel.x"},
        {"[machine.3.tools.\"T 1\"]\ndiam = 5\n", "shop.toml:2: неизвестный ключ machine.3.tools.\"T 1\".diam"},
        // --- types
        {"machine = 3\n", "shop.toml:1: machine должен быть таблицей"},
        {"[machine]\n1 = 5\n", "shop.toml:2: machine.1 должен быть таблицей"},
        {"[machine.1]\nrapid = 5000\n", "shop.toml:2: machine.1.rapid должен быть таблицей"},
        {"[machine.1]\ntools = [\"T1\"]\n", "shop.toml:2: machine.1.tools должен быть таблицей"},
        {"[machine.1.tools]\nT1 = 10\n", "shop.toml:2: machine.1.tools.T1 должен быть таблицей"},
        {"[machine.1]\nsafe_z = \"high\"\n", "shop.toml:2: значение machine.1.safe_z должно быть числом"},
        {"[machine.1]\nfeed_limit = true\n", "shop.toml:2: значение machine.1.feed_limit должно быть числом"},
        {"[machine.1]\nfeed_limit = inf\n", "shop.toml:2: значение machine.1.feed_limit должно быть числом"},
        {"[machine.1]\nsafe_z = nan\n", "shop.toml:2: значение machine.1.safe_z должно быть числом"},
        {"[machine.1.tools.T1]\nshape = 3\n", "shop.toml:2: значение machine.1.tools.T1.shape должно быть строкой"},
        // --- values
        {"[machine.2.rapid]\nz = -100\n", "shop.toml:2: значение machine.2.rapid.z должно быть больше нуля, а не -100"},
        {"[machine.2]\nfeed_limit = 0\n", "shop.toml:2: значение machine.2.feed_limit должно быть больше нуля, а не 0"},
        {"[machine.2.acceleration]\ny = -0.5\n",
         "shop.toml:2: значение machine.2.acceleration.y должно быть больше нуля, а не -0.5"},
        {"[machine.2.tools.T1]\ndiameter = 0\n",
         "shop.toml:2: значение machine.2.tools.T1.diameter должно быть больше нуля, а не 0"},
        {"[machine.3.travel]\nx_min = 10\nx_max = -10\n",
         "shop.toml:2: machine.3.travel.x_min = 10 больше, чем machine.3.travel.x_max = -10"},
        {"[machine.3.travel]\nz_max = 0\nz_min = 0.5\n",
         "shop.toml:3: machine.3.travel.z_min = 0.5 больше, чем machine.3.travel.z_max = 0"},
        {"[machine.1.tools.T1]\nshape = \"cone\"\n",
         "shop.toml:2: форма инструмента machine.1.tools.T1.shape = \"cone\" неизвестна: бывает \"flat\" (плоская), "
         "\"ball\" (сферическая) или \"corner\" (с радиусом на углу)"},
        {"[machine.1.tools.T1]\ndiameter = 10\nshape = \"corner\"\ncorner_radius = 5.5\n",
         "shop.toml:4: радиус на углу machine.1.tools.T1.corner_radius = 5.5 больше половины диаметра "
         "machine.1.tools.T1.diameter = 10"},
        {"[machine.1.tools.T1]\ncorner_radius = 1\nshape = \"ball\"\n",
         "shop.toml:2: machine.1.tools.T1.corner_radius задают только для формы \"corner\""},
        {"[machine.1.stock]\nx_min = 0\nx_max = 10\n",
         "shop.toml:1: в machine.1.stock не задан machine.1.stock.y_min: заготовку задают всеми шестью сторонами"},
        {"[machine.1.stock]\nx_min = 0\nx_max = 10\ny_min = 0\ny_max = 10\nz_min = 0\nz_max = 0\n",
         "shop.toml:6: machine.1.stock.z_min = 0 не меньше, чем machine.1.stock.z_max = 0"},
        {"[machine.1.stock]\nx_min = 0\nx_max = 10\nw = 1\n", "shop.toml:4: неизвестный ключ machine.1.stock.w"},
        // --- not TOML
        {"[machine.1]\nfeed_limit =\n", "shop.toml:2: это не файл TOML: "},
        {"[machine.1]\nsafe_z = 1\nsafe_z = 2\n", "shop.toml:3: это не файл TOML: "},
    };
    for (const Case& c : cases) {
        ProfileReading reading = parsed(c.text);
        // A prefix is compared because the TOML reader's own words follow the last two messages. A
        // bad file that was accepted would leave the error empty and fail here too.
        EXPECT_TRUE(reading.error.starts_with(c.error)) << c.text << "\n gave: " << reading.error;
        EXPECT_EQ("", reading.profile.fileName) << c.text;
        // Values read before the fault must not survive. In the corner radius row, for example,
        // diameter = 10 is valid and comes first, yet no tool may remain.
        for (const Machine& m : reading.profile.machines) EXPECT_TRUE(nothingSet(m)) << c.text;
    }
    // The prefix check alone would pass if nothing followed the colon, so this asks for at least
    // one character of the reader's explanation.
    EXPECT_GT(parsed("[machine.1]\nfeed_limit =\n").error.size(), std::string_view("shop.toml:2: это не файл TOML: ").size());
}

// Binary mode keeps the bytes as they are in the file. If the file cannot be opened the result is
// an empty string, which the caller has to check, since an empty text would also read as a profile
// with nothing set.
std::string templateText() {
    std::ifstream file(KVADRIX_PROFILE_TEMPLATE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The template every shop starts from: it reads as a profile of the three
// machines with nothing set, and names them. With each commented key taken
// in and given a value, every value of every machine is set: no key of the
// template is misspelt, and none of the file's is left out.
TEST(MachineProfile, TemplateSetsNothingAndHoldsEveryKey) {
    std::string text = templateText();
    ASSERT_FALSE(text.empty()) << KVADRIX_PROFILE_TEMPLATE;
    ProfileReading unset = parsed(text);
    ASSERT_EQ("", unset.error);
    for (const Machine& m : unset.profile.machines) EXPECT_TRUE(nothingSet(m)) << m.number;
    // The name arrays count from 0, so entry i belongs to machine i + 1. The template must hold
    // each name with its controller in brackets, spelt exactly as in the program's texts.
    for (int i = 0; i < kLastMachine; ++i) {
        std::string heading = std::string(texts::kMachineNames[i]) + " (" + texts::kControllerNames[i] + ")";
        EXPECT_NE(std::string::npos, text.find(heading)) << heading;
    }

    // The order of these replacements matters. Each one removes the "# " it matches, so a later,
    // wider pattern no longer sees that key. Tool headings come first because the keys under them
    // must land in the tool's table.
    std::string filled = std::regex_replace(text, std::regex(R"(# (\[machine\.\d\.tools\.[^\]]+\]))"), "$1");
    filled = std::regex_replace(filled, std::regex(R"(# (shape) =)"), "$1 = \"corner\"");
    filled = std::regex_replace(filled, std::regex(R"(# (diameter) =)"), "$1 = 8");
    // The upper bounds get 2 before the catch-all below gives the lower ones 1. With equal values
    // the stock would be refused, as its min must be less than its max.
    filled = std::regex_replace(filled, std::regex(R"(# (\w_max) =)"), "$1 = 2");
    // Catches each commented key still left. Run earlier, it would set shape to a number, which is
    // refused. A corner_radius of 1 is valid because the diameter is 8, so the limit is 4.
    filled = std::regex_replace(filled, std::regex(R"(# (\w+) =)"), "$1 = 1");
    ProfileReading set = parsed(filled);
    // Printing the filled text lets the line number in the error be looked up, since that text
    // exists only in memory.
    ASSERT_EQ("", set.error) << filled;
    for (const Machine& m : set.profile.machines) {
        for (int axis = 0; axis < kAxes; ++axis) {
            EXPECT_TRUE(m.travel[axis].min && m.travel[axis].max) << m.number << " " << axis;
            EXPECT_TRUE(m.rapid[axis] && m.acceleration[axis]) << m.number << " " << axis;
        }
        EXPECT_TRUE(m.feedLimit && m.safeZ && m.stock) << m.number;
        // Stops the test here when the count is wrong, because the next line reads the first tool
        // without a check.
        ASSERT_EQ(1u, m.tools.size()) << m.number;
        EXPECT_TRUE(m.tools[0].diameter && m.tools[0].shape && m.tools[0].cornerRadius) << m.number;
    }
}

// The three helpers build a Missing for an axis, a plain value or a tool, and describe turns it
// into a sentence ending in the key to set. A tool name with a space is quoted in the key but not
// in the sentence. The feed has no key, because it comes from the program and not from the
// profile.
TEST(MachineProfile, SaysWhatIsMissingAndTheKeyThatSetsIt) {
    struct Case {
        Missing missing;
        const char* text;
    };
    const Case cases[] = {
        {missingAxisValue(Needed::kRapid, 1, kZ), "не задана скорость ускоренного хода по Z (machine.1.rapid.z)"},
        {missingAxisValue(Needed::kTravelMin, 2, kY), "не задана нижняя граница хода по Y (machine.2.travel.y_min)"},
        {missingAxisValue(Needed::kTravelMax, 3, kX), "не задана верхняя граница хода по X (machine.3.travel.x_max)"},
        {missingValue(Needed::kFeedLimit, 2), "не задана наибольшая подача (machine.2.feed_limit)"},
        {missingValue(Needed::kSafeZ, 3), "не задана безопасная высота Z (machine.3.safe_z)"},
        {missingToolValue(Needed::kTool, 1, "T12"), "инструмента T12 нет в таблице инструментов (machine.1.tools.T12)"},
        {missingToolValue(Needed::kToolDiameter, 1, "Фреза 6"),
         "не задан диаметр инструмента Фреза 6 (machine.1.tools.\"Фреза 6\".diameter)"},
        {missingToolValue(Needed::kToolShape, 2, "T1"), "не задана форма инструмента T1 (machine.2.tools.T1.shape)"},
        {missingToolValue(Needed::kCornerRadius, 2, "T1"),
         "не задан радиус на углу инструмента T1 (machine.2.tools.T1.corner_radius)"},
        {missingValue(Needed::kFeed, 1), "в программе не задана подача"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, describe(c.missing));
}

// A fresh folder under the system's temporary folder.
class Folder {
public:
    // The clock's tick count goes into the name to keep runs apart, so files left by an earlier
    // run do not affect the search.
    Folder() {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() / ("kvadrix-profile-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    // Passing an error code keeps remove_all from throwing on a file system error. An exception
    // leaving a destructor would end the whole test program.
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The object owns the folder on disk. With a copy, the first of the two to be destroyed would
    // delete the folder while the other still used it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Only builds the path and creates nothing, so it can also name a file that must be absent.
    std::string name(const std::string& base) const { return (path_ / base).string(); }

private:
    fs::path path_;
};

// Creates the kvadrix subfolder if needed and replaces any earlier profile. The stream is a
// temporary, so the file is written and closed by the end of the statement and can be loaded at
// once.
void writeProfile(const std::string& folder, const std::string& text) {
    fs::create_directories(fs::path(folder) / "kvadrix");
    std::ofstream(fs::path(folder) / "kvadrix" / "machines.toml", std::ios::binary) << text;
}

// The steps build on each other: files are added to the same folders, and each source holds a
// different safe_z (system 2, user 1, named file 3), so the value read tells which file was
// chosen.
TEST(MachineProfile, IsTheFileNamedElseTheFirstOfTheSettingsFolders) {
    Folder root;
    std::string user = root.name("user"), system = root.name("system"), given = root.name("given.toml");
    std::vector<std::string> folders = {user, system};
    std::vector<std::string> candidates = profileCandidates(folders);
    ASSERT_EQ(2u, candidates.size());
    EXPECT_EQ(fs::path(user) / "kvadrix" / "machines.toml", fs::path(candidates[0]));
    EXPECT_EQ(fs::path(system) / "kvadrix" / "machines.toml", fs::path(candidates[1]));

    // --- none anywhere: no error, the names looked for
    ProfileReading none = loadProfile("", folders);
    EXPECT_EQ("", none.error);
    // Finding no file is a normal outcome, so the caller gets the list of places tried instead of
    // an error.
    EXPECT_EQ(candidates, none.searched);
    EXPECT_EQ("", none.profile.fileName);

    // --- the system's, then the user's before it; a folder in its place is passed over
    writeProfile(system, "machine.1.safe_z = 2\n");
    EXPECT_EQ(2, loadProfile("", folders).profile.machine(1)->safeZ);
    // Puts a folder where the user's file would be. It comes first in the search order, so still
    // reading 2 shows that the search went on to the system's file.
    fs::create_directories(fs::path(user) / "kvadrix" / "machines.toml");
    EXPECT_EQ(2, loadProfile("", folders).profile.machine(1)->safeZ);
    // The folder has to go first, because a file of the same name could not be opened for writing
    // while it is there.
    fs::remove(fs::path(user) / "kvadrix" / "machines.toml");
    writeProfile(user, "machine.1.safe_z = 1\n");
    ProfileReading users = loadProfile("", folders);
    EXPECT_EQ(1, users.profile.machine(1)->safeZ);
    EXPECT_EQ(candidates[0], users.profile.fileName);

    // --- the file named wins, and must be there
    std::ofstream(given, std::ios::binary) << "machine.1.safe_z = 3\n";
    EXPECT_EQ(3, loadProfile(given, folders).profile.machine(1)->safeZ);
    // A named file that is absent is an error and does not fall back to the settings folders,
    // although both now hold a valid profile. The list of searched places stays empty.
    ProfileReading missing = loadProfile(root.name("absent.toml"), folders);
    EXPECT_EQ(root.name("absent.toml") + ": файл описания станков не найден", missing.error);
    EXPECT_TRUE(missing.searched.empty());
    // Here the given name exists but is a folder, which gives a different message from a name that
    // is not found.
    EXPECT_EQ(root.name("user") + ": файл описания станков не читается", loadProfile(user, folders).error);
}

}  // namespace
}  // namespace kvadrix::machine
