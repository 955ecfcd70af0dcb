// The options of the companions that show a path on a machine (kvadrix-check,
// kvadrix-plot): --profile FILE, --stock BOX, --tool NAME, --tool-diameter D
// and --tool-shape flat|ball|corner[:R]. Their keys and help lines, each
// value read from the command line, and the profile, the stock and the tool
// they come to, loaded in one place so that they mean the same everywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Limits.h"
#include "MachineProfile.h"
#include "MachiningTime.h"
#include "Stock.h"

namespace kvadrix::machine {

inline constexpr int kProfileOption = 920, kStockOption = 921, kToolOption = 922, kToolDiameterOption = 923,
                     kToolShapeOption = 924;

// The options' lines for a companion's --help.
inline constexpr char kMachineOptionsHelp[] =
    "      --profile ФАЙЛ    файл описания станков; без него - kvadrix/machines.toml\n"
    "                        в папке настроек пользователя, затем в системной\n"
    "      --stock X<от>:<до>,Y<от>:<до>,Z<от>:<до>\n"
    "                        заготовка; без него - заготовка станка из файла\n"
    "                        описания, если она там задана\n"
    "      --tool ИМЯ        инструмент из таблицы инструментов станка\n"
    "      --tool-diameter D  диаметр инструмента, мм\n"
    "      --tool-shape ФОРМА  flat (плоский), ball (сферический) или corner[:R]\n"
    "                        (с радиусом R на углу)\n";

// What the command line gave.
struct MachineOptions {
    std::string profile;                 // --profile; empty: looked for in the settings folders
    std::optional<Box> stock;            // --stock
    std::string tool;                    // --tool; empty: none named
    std::optional<double> toolDiameter;  // --tool-diameter
    std::optional<ToolShape> toolShape;  // --tool-shape
    std::optional<double> cornerRadius;  // --tool-shape corner:R
};

void addMachineOptions(std::vector<OwnOption>& options);
bool isMachineOption(int key);
// Takes one of these options' values: -1 to go on, or kExitUsage with the error said.
int takeMachineOption(const char* program, int key, const char* value, MachineOptions& options);

// What a companion works with.
struct MachineSetup {
    Profile profile;                    // every value unset when no file was found
    Machine machine;                    // the machine of -m, as the profile describes it
    std::vector<std::string> searched;  // no file named and none found: the names looked for
    std::optional<Box> stock;           // --stock, else the machine's in the profile
    std::optional<Tool> tool;           // --tool's row, --tool-diameter and --tool-shape over it; none without them
};

// The setup of `options` for machine `number`: -1 to go on, or the exit
// status with the error said: kExitFileFailed for a profile that cannot be
// read or used ("PROGRAM: FILE:LINE: text"), kExitUsage for a tool that the
// machine's table lacks.
int loadMachineSetup(const char* program, const MachineOptions& options, int number, MachineSetup& setup);

}  // namespace kvadrix::machine
