// The machine options of the companions, read and loaded.
#include "MachineOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "Console.h"
#include "Message.h"
#include "Texts.h"

namespace kvadrix::machine {

namespace {

// The whole of `text` as a finite number above zero.
std::optional<double> positiveNumber(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading space or plus sign, and the end test refuses a tail: "10mm"
    // stops after 10. "inf" and "nan" do parse, so the finite test is needed too.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

// flat, ball, corner or corner:R.
bool readShape(std::string_view text, MachineOptions& options) {
    std::size_t colon = text.find(':');
    // Without a colon the length is npos, so the name is the whole text.
    std::string_view name = text.substr(0, colon);
    std::optional<ToolShape> shape = shapeNamed(name);
    if (!shape) return false;
    if (colon != std::string_view::npos) {
        // A radius goes with corner alone: "ball:2" is refused here, and "corner:" fails below
        // because an empty text is no number.
        if (*shape != ToolShape::kCorner) return false;
        options.cornerRadius = positiveNumber(text.substr(colon + 1));
        if (!options.cornerRadius) return false;
    }
    options.toolShape = shape;
    return true;
}

void sayError(const char* program, const std::string& text) {
    say(companionConsoleFor(stderr), (std::string(program) + ": " + text + "\n").c_str());
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

void addMachineOptions(std::vector<OwnOption>& options) {
    options.push_back({"profile", true, kProfileOption});
    options.push_back({"stock", true, kStockOption});
    options.push_back({"tool", true, kToolOption});
    options.push_back({"tool-diameter", true, kToolDiameterOption});
    options.push_back({"tool-shape", true, kToolShapeOption});
}

// Relies on the option keys being consecutive, 920 to 924; a key added outside that range would
// not be recognised.
bool isMachineOption(int key) { return key >= kProfileOption && key <= kToolShapeOption; }

int takeMachineOption(const char* program, int key, const char* value, MachineOptions& options) {
    std::string_view text = value;
    switch (key) {
        case kProfileOption:
            // Refused because an empty profile or tool name later stands for an option that was
            // not given.
            if (text.empty()) return usageError(program, texts::kProfileNameEmpty);
            options.profile = text;
            break;
        case kStockOption: {
            StockReading stock = parseStock(text);
            if (!stock.box) return usageError(program, stock.error);
            options.stock = stock.box;
            break;
        }
        case kToolOption:
            if (text.empty()) return usageError(program, texts::kToolNameEmpty);
            options.tool = text;
            break;
        case kToolDiameterOption:
            options.toolDiameter = positiveNumber(text);
            if (!options.toolDiameter) return usageError(program, filledText(texts::kToolDiameterBad, {text}));
            break;
        case kToolShapeOption:
            if (!readShape(text, options)) return usageError(program, filledText(texts::kToolShapeBad, {text}));
            break;
    }
    // Checked after each option taken, so the order of the two on the command line does not
    // matter: diameter 10 with corner:6 is refused at whichever comes second, as 6 is above 5.
    if (options.toolDiameter && options.cornerRadius && *options.cornerRadius > *options.toolDiameter / 2) {
        return usageError(program, filledText(texts::kToolCornerTooLarge, {shortestText(*options.cornerRadius),
                                                                           shortestText(*options.toolDiameter)}));
    }
    return -1;
}

int loadMachineSetup(const char* program, const MachineOptions& options, int number, MachineSetup& setup) {
    ProfileReading reading = loadProfile(options.profile);
    if (!reading.error.empty()) {
        sayError(program, reading.error);
        return kExitFileFailed;
    }
    setup.profile = std::move(reading.profile);
    setup.searched = std::move(reading.searched);
    // The machine is copied into the setup; a number outside the profile's range leaves
    // setup.machine as it was.
    if (const Machine* machine = setup.profile.machine(number)) setup.machine = *machine;
    // The box of --stock replaces the machine's as a whole; the two are not merged side by side.
    setup.stock = options.stock ? options.stock : setup.machine.stock;
    if (options.tool.empty() && !options.toolDiameter && !options.toolShape) return -1;
    Tool tool;
    tool.name = options.tool;
    if (!options.tool.empty()) {
        // `row` points into setup.machine.tools. It is copied below before the options change it,
        // so the machine's table stays as read.
        const Tool* row = setup.machine.findTool(options.tool);
        if (row == nullptr) {
            std::string text = describe(missingToolValue(Needed::kTool, number, options.tool));
            // An empty file name means that no profile was loaded, so the message also lists where
            // one was looked for.
            if (setup.profile.fileName.empty()) text += "; " + filledText(texts::kProfileNoneFound, {joined(setup.searched)});
            return usageError(program, text);
        }
        tool = *row;
    }
    if (options.toolDiameter) tool.diameter = options.toolDiameter;
    if (options.toolShape) {
        tool.shape = options.toolShape;
        // Taken even when unset, since shape and radius go together: --tool-shape ball alone, over
        // a row with a corner radius, drops that radius.
        tool.cornerRadius = options.cornerRadius;
    }
    setup.tool = std::move(tool);
    return -1;
}

}  // namespace kvadrix::machine
