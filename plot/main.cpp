// kvadrix-plot: draws the cutter path of a CLDATA file written by Kvadrix
// as an SVG picture and lists the arcs that deserve a second look.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Arcs.h"
#include "Check.h"
#include "CommandLine.h"
#include "Console.h"
#include "Encoding.h"
#include "Fix.h"
#include "InputFile.h"
#include "LineDiff.h"
#include "MachineOptions.h"
#include "Machining.h"
#include "Message.h"
#include "OutputFile.h"
#include "Report.h"
#include "Cldata.h"
#include "Page.h"
#include "Svg.h"
#include "Text.h"
#include "Texts.h"

namespace {

using kvadrix::kExitClean, kvadrix::kExitFileFailed, kvadrix::kExitFindings, kvadrix::kExitUsage;

// This name goes to the shared command-line helpers only. The messages built in failure,
// listReview and main, as well as the help text, spell the program's name out themselves, so a
// renaming has to touch them too.
constexpr char kProgram[] = "kvadrix-plot";

constexpr char kHelpStart[] =
    "Использование: kvadrix-plot [-o РИСУНОК.svg] ФАЙЛ_t.dat\n"
    "          или: kvadrix-plot --html -m СТАНОК [--legacy] [--fix | --against КОПИЯ]\n"
    "                            [--select=КОДЫ] [--ignore=КОДЫ] [--severity=СТЕПЕНЬ]\n"
    "                            [--profile ФАЙЛ] [--stock ЗАГОТОВКА --tool ИМЯ |\n"
    "                            --stock ЗАГОТОВКА --tool-diameter D --tool-shape ФОРМА]\n"
    "                            [-o СТРАНИЦА.html] ПРОГРАММА.UP\n"
    "\n"
    "Рисует путь фрезы из файла CLDATA, записанного kvadrix или kvadrix-legacy,\n"
    "картинкой SVG в плоскости XY: прямые перемещения, точки аппроксимации каждой\n"
    "окружности, ее окружность SURFACE/ бледной линией, начальную точку и масштаб.\n"
    "Картинка идет на стандартный вывод, если -o не называет файл; ФАЙЛ '-' -\n"
    "стандартный ввод.\n"
    "\n"
    "Окружности, на которые стоит взглянуть еще раз, отмечены на картинке красным\n"
    "и перечислены на стандартном выводе ошибок со строкой их записи SURFACE/:\n"
    "  - конечная точка дальше 0.02 от окружности: в управляющей программе конец\n"
    "    дуги не лежит на ее окружности;\n"
    "  - у окружности радиуса 1 и больше нет ни одной точки аппроксимации, как у\n"
    "    дуги больше четверти: в управляющей программе каждая окружность должна\n"
    "    быть разбита на четверти.\n"
    "\n"
    "С --html переводит саму управляющую программу ПРОГРАММА.UP, как перевел бы\n"
    "kvadrix (или kvadrix-legacy) для СТАНКА, и пишет страницу для просмотра: один\n"
    "файл HTML, который открывается с диска в браузере, с путем рядом с текстом\n"
    "программы, каждое перемещение связано со строкой, из которой оно получено, и\n"
    "замечания kvadrix-check красным на их строках и перемещениях.\n"
    "\n"
    "Ключи:\n"
    "  -o, --output ФАЙЛ     записать картинку или страницу в ФАЙЛ ('-' - стандартный\n"
    "                        вывод)\n"
    "      --html            записать страницу для просмотра управляющей программы\n"
    "  -m, --machine СТАНОК  для какого станка переводить: 1 (ВФ11-М8), 2 (FCQV-83NC)\n"
    "                        или 3 (MA655A3)\n"
    "      --legacy          переводить прежней редакцией, kvadrix-legacy\n"
    "      --fix             показать рядом копию программы, исправленную, как ее\n"
    "                        исправляет kvadrix-check --fix, и измененные строки\n"
    "      --against КОПИЯ   то же с КОПИЕЙ, измененной иначе\n"
    "      --select=КОДЫ, --ignore=КОДЫ, --severity=СТЕПЕНЬ  какие замечания\n"
    "                        kvadrix-check показывать на странице, как у kvadrix-check\n";
// Then the machine options (kvadrix::machine::kMachineOptionsHelp), then:
constexpr char kHelpEnd[] =
    "  -h, --help            эта справка\n"
    "      --version         версия\n"
    "\n"
    "По файлу описания станков у каждого кадра время на станке (чего не хватает,\n"
    "названо), а замечания kvadrix-check о ходе станка, заготовке и безопасной\n"
    "высоте - на странице. С заготовкой и инструментом на странице она срезана\n"
    "инструментом, с объемом снятого материала.\n"
    "\n"
    "Код возврата: 0 картинка или страница записана (есть ли в ней отмеченные\n"
    "окружности и замечания или нет); 1 программа слишком велика для страницы;\n"
    "2 неверная командная строка; 3 файл не удалось\n"
    "прочитать, это не файл CLDATA, записанный Kvadrix, файл описания станков не\n"
    "читается, или картинку или страницу не удалось записать.\n";

const std::string kHelp = std::string(kHelpStart) + kvadrix::machine::kMachineOptionsHelp + kHelpEnd;

// The result travels out of parseOptions as the exit status, where main reads a value of 0 or more
// as "stop here" and a negative one as "go on".
int usageError(const std::string& text) { return kvadrix::usageError(kProgram, text); }

// "kvadrix-plot: FILE: TEXT" on standard error, FILE as it was named, its
// controls escaped (left out when empty), TEXT in UTF-8; returns kExitFileFailed.
int failure(const std::string& file, const std::string& text) {
    kvadrix::Console err = kvadrix::companionConsoleFor(stderr);
    kvadrix::say(err, "kvadrix-plot: ");
    if (!file.empty()) {
        kvadrix::sayBytes(err, kvadrix::encoding::escapedName(file).c_str());
        kvadrix::say(err, ": ");
    }
    kvadrix::say(err, (text + "\n").c_str());
    return kExitFileFailed;
}

std::string baseName(const std::string& path) {
    if (path == "-") return kvadrix::texts::kPlotStandardInput;
    return kvadrix::platform::baseNameOf(path);
}

struct Options {
    std::string input;
    std::string output = "-";  // standard output
    bool html = false;
    int machine = 0;
    bool haveMachine = false;
    bool legacy = false;
    bool fix = false;
    std::string against;  // a changed copy of the part program, drawn beside it
    kvadrix::check::FindingChoice choice;  // --select, --ignore, --severity: the findings on the page
    bool chosen = false;
    kvadrix::machine::MachineOptions machineOptions;  // --profile, --stock, --tool...: the machine
    bool machineOptionGiven = false;
};

// The tool that cuts the stock, from the setup: none without one; a usage
// error said (its status) when it lacks a value the sweep needs or has no stock.
int stockTool(const kvadrix::machine::MachineSetup& setup, std::optional<kvadrix::plot::StockTool>& tool) {
    using namespace kvadrix::machine;
    if (!setup.tool) return -1;
    if (!setup.stock) return usageError("инструменту нужна заготовка: --stock X<от>:<до>,Y<от>:<до>,Z<от>:<до>");
    CutterReading reading = cutterOf(&*setup.tool, setup.tool->name, setup.machine);
    if (!reading.cutter && setup.tool->name.empty()) {
        return usageError("--tool-diameter и --tool-shape задают инструмент вместе: диаметр и форму flat, ball или corner:R");
    }
    if (!reading.cutter) {
        std::string why;
        for (const Missing& missing : reading.missing) why += (why.empty() ? "" : "; ") + describe(missing);
        return usageError(why);
    }
    tool = kvadrix::plot::StockTool{setup.tool->name, *reading.cutter, std::string(shapeName(*setup.tool->shape))};
    return -1;
}

// "kvadrix-plot: FILE: the count", then a "FILE:LINE: warning: text" line
// for each arc, on the line of its SURFACE/ record.
void listReview(const kvadrix::plot::Picture& picture, const std::string& input) {
    using kvadrix::plot::filled;
    std::size_t count = picture.review.size();
    if (count == 0) return;
    kvadrix::Console err = kvadrix::companionConsoleFor(stderr);
    const std::string shownName = kvadrix::encoding::escapedName(input);
    kvadrix::say(err, "kvadrix-plot: ");
    kvadrix::sayBytes(err, shownName.c_str());
    kvadrix::say(err, (": " + filled(kvadrix::texts::kPlotReviewCount, {std::to_string(count)}) + "\n").c_str());
    auto warn = [&](int line, const std::string& text) {
        kvadrix::sayBytes(err, shownName.c_str());
        kvadrix::say(err, (":" + std::to_string(line) + ": warning: " + text + "\n").c_str());
    };
    for (const auto& arc : picture.review) {
        std::string centre = arc.centreX + "," + arc.centreY;
        std::string end = arc.closing.xText + "," + arc.closing.yText;
        std::string mode = arc.clockwise ? "G2" : "G3", endLine = std::to_string(arc.closing.line);
        if (arc.arc.closingOffCircle()) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "%.3f", arc.arc.closingOffset);
            warn(arc.circleLine, filled(kvadrix::texts::kPlotClosingOffCircle,
                                        {mode, centre, arc.radius, end, endLine, offset}));
        }
        if (arc.arc.bare()) {
            warn(arc.circleLine, filled(kvadrix::texts::kPlotArcWithoutApproximation, {mode, centre, arc.radius, end, endLine}));
        }
    }
}

// The machine's options belong to the page; an explicit stock is there to be cut by a tool.
int checkMachineOptions(const Options& options) {
    const kvadrix::machine::MachineOptions& machine = options.machineOptions;
    if (!options.html && options.machineOptionGiven) {
        return usageError("--profile, --stock, --tool, --tool-diameter и --tool-shape - ключи --html");
    }
    bool tool = !machine.tool.empty() || machine.toolDiameter || machine.toolShape;
    if (machine.stock && !tool) return usageError("--stock нужен инструмент: --tool или --tool-diameter с --tool-shape");
    return -1;
}

// Parses the command line; returns -1 to go on, or the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    enum { kHtml = 256, kFix, kAgainst };
    auto take = [&](int key, const char* value) {
        if (key == kHtml) options.html = true;
        if (key == kFix) options.fix = true;
        if (key == kAgainst) options.against = value;
        if (kvadrix::machine::isMachineOption(key)) {
            options.machineOptionGiven = true;
            return kvadrix::machine::takeMachineOption(kProgram, key, value, options.machineOptions);
        }
        if (!kvadrix::check::isChoiceOption(key)) return -1;
        options.chosen = true;
        return kvadrix::check::takeChoiceOption(kProgram, key, value, options.choice);
    };
    kvadrix::CompanionLine line{kProgram, kHelp.c_str(), "output",
                                {{"html", false, kHtml}, {"fix", false, kFix}, {"against", true, kAgainst}}, take};
    kvadrix::check::addChoiceOptions(line.options);
    kvadrix::machine::addMachineOptions(line.options);
    kvadrix::SharedOptions shared;
    std::vector<std::string> operands;
    if (int status = kvadrix::readCompanionLine(line, argc, argv, shared, operands); status >= 0) return status;
    options.machine = shared.machine;
    options.haveMachine = shared.machine != 0;
    options.legacy = shared.legacy;
    if (shared.outputGiven) options.output = shared.output;
    const std::string what = options.html ? "файл программы" : "файл CLDATA";
    if (operands.empty()) return usageError("не указан " + what);
    if (operands.size() > 1) return usageError("рисуется только один " + what);
    options.input = operands.front();
    if (options.html && !options.haveMachine) return usageError("--html нужен станок: -m 1, -m 2 или -m 3");
    if (!options.html && (options.haveMachine || options.legacy || options.fix || !options.against.empty() || options.chosen)) {
        return usageError("-m, --legacy, --fix, --against, --select, --ignore и --severity - ключи --html: "
                          "файл CLDATA рисуется как есть");
    }
    if (options.fix && !options.against.empty()) return usageError("--fix и --against оба называют копию: нужен один");
    if (int status = checkMachineOptions(options); status >= 0) return status;
    // The picture or page never replaces the file it is made from.
    std::optional<kvadrix::FileIdentity> input =
        options.input == "-" ? kvadrix::streamIdentity(stdin) : kvadrix::fileIdentity(options.input);
    if (options.output != "-" && input && kvadrix::namesAnyOf(options.output, {*input})) {
        return usageError(options.output + ": выходной файл не пишется поверх входного");
    }
    std::optional<kvadrix::FileIdentity> copy =
        options.against.empty() ? std::nullopt : kvadrix::fileIdentity(options.against);
    if (options.output != "-" && copy && kvadrix::namesAnyOf(options.output, {*copy})) {
        return usageError(options.output + ": выходной файл не пишется поверх копии");
    }
    return -1;
}

// The files a run reads: the part program (or CLDATA file) and the copy drawn beside it.
std::vector<kvadrix::FileIdentity> inputsOf(const Options& options) {
    std::vector<kvadrix::FileIdentity> inputs;
    for (const std::string* name : {&options.input, &options.against}) {
        // An empty name means no copy was asked for. A file whose identity can't be had is left
        // out of the list, not treated as an error.
        if (name->empty()) continue;
        std::optional<kvadrix::FileIdentity> file =
            *name == "-" ? kvadrix::streamIdentity(stdin) : kvadrix::fileIdentity(*name);
        if (file) inputs.push_back(*file);
    }
    return inputs;
}

// Writes to standard output, to a device or pipe named, or else to a file
// that appears whole or not at all (an earlier file of its name stays).
int writeOutput(const Options& options, const std::function<bool(std::FILE*)>& write) {
    const std::string& name = options.output;
    // Reads errno at the moment it is called, so nothing that could change errno may come between
    // the failing call and this one. For standard output the file name is left empty and the words
    // name the stream instead.
    auto failed = [&](const char* what) {
        std::string why = std::string(what) + ": " + kvadrix::failureText(errno);
        return name == "-" ? failure("", "стандартный вывод: " + why) : failure(name, why);
    };
    if (name == "-") return write(stdout) ? kExitClean : failed("не удалось записать");
    // A device, a FIFO or a standard stream is written in place; a file
    // appears whole or not at all, and never over the files it is made from.
    kvadrix::OutputFile file;
    // The inputs are named before create, so that the output object knows which files to keep away
    // from when it opens its target. Their identities are looked up afresh here, not carried over
    // from parseOptions.
    file.keepClear(inputsOf(options));
    if (!file.create(name)) return failed("не удалось создать");
    // The picture and the page hand over large pieces, gathered by their
    // writers: a stream buffer would only copy them once more.
    std::setvbuf(file.stream(), nullptr, _IONBF, 0);
    if (!write(file.stream())) {
        // Discarding the unfinished file makes system calls of its own that may overwrite errno,
        // so the cause of the failed write is put aside and restored for the message.
        int error = errno;
        file.discard();
        errno = error;
        return failed("не удалось записать");
    }
    // Success is decided here and not by the last write: until commit returns true the result
    // doesn't count as written, and its failure is reported like a failed write.
    return file.commit() ? kExitClean : failed("не удалось записать");
}

int drawPicture(const Options& options) {
    kvadrix::plot::Picture picture;
    // The whole file is read before the output is opened, so a malformed CLDATA file throws to
    // main without an output having been created. The arcs are listed before writing too, and the
    // list appears even if the write then fails.
    kvadrix::plot::readCldataFile(options.input, picture);
    listReview(picture, options.input);
    return writeOutput(options, [&](std::FILE* out) {
        // Cleared so that a failure which sets no errno isn't explained by a stale value from an
        // earlier call.
        errno = 0;
        return kvadrix::plot::writeSvg(picture, baseName(options.input), out);
    });
}

// The path of the part program, its conversion watched block by block; with
// `findings`, checked by the same conversion, on the machine of `setup` as
// kvadrix-check checks it.
void recordPath(std::string& program, const Options& options, kvadrix::plot::PathRecorder& path,
                std::vector<kvadrix::plot::Finding>* findings = nullptr, kvadrix::plot::MachineRecorder* machine = nullptr,
                const kvadrix::machine::MachineSetup* setup = nullptr, const kvadrix::check::MendTeller* mends = nullptr) {
    kvadrix::check::CheckJob check;
    check.machineNumber = options.machine;
    check.legacyEdition = options.legacy;
    check.machine = setup;
    check.onFinding = [&](const kvadrix::check::Finding& finding) {
        if (!options.choice.shows(finding)) return;
        kvadrix::check::Finding told = finding;
        if (mends != nullptr) mends->tell(told);  // a mend the copy left undone, and why
        findings->push_back({told.line, kvadrix::check::codeName(told.code), told.text,
                             kvadrix::check::severityName(told.severity)});
    };
    std::optional<kvadrix::check::Checker> checker;
    if (findings != nullptr) checker.emplace(check);
    kvadrix::ObserverFanOut both(&path, checker ? &*checker : nullptr, machine);
    kvadrix::ConversionJob job;
    job.inputText = program;  // no output: the observers take the records
    job.machineNumber = options.machine;
    job.observer = &both;
    static_assert(kvadrix::plot::kArcPointBudget == kvadrix::check::kPointsLimit, "the check and the page cut alike");
    job.arcPointBudget = kvadrix::plot::kArcPointBudget;
    kvadrix::convert(job, options.legacy);
    if (checker) checker->finish();
}

// The lines of the original that the mended copy changed, with what was done
// to them, what was left undone and why, and the findings left.
std::vector<kvadrix::plot::Change> changedLines(const kvadrix::check::FixResult& fix) {
    std::vector<kvadrix::plot::Change> changes(fix.original.lines.size());
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].line = long(i + 1);
    for (std::size_t i = 0; i < fix.mended.lines.size(); ++i) {
        long origin = fix.mended.lines[i].origin;
        if (origin < 1 || std::size_t(origin) > changes.size()) continue;
        kvadrix::plot::Change& change = changes[std::size_t(origin - 1)];
        if (change.mendedCount++ == 0) change.mendedFirst = long(i + 1);
    }
    auto note = [&](long line, const std::string& text) {
        if (line >= 1 && std::size_t(line) <= changes.size()) changes[std::size_t(line - 1)].notes.push_back(text);
    };
    for (const auto& mend : fix.mends()) note(mend.line, std::string(mend.text));
    for (const auto& refused : fix.refused) note(refused.line, kvadrix::check::kMendUndone + std::string(refused.text));
    for (const auto& finding : fix.remaining) note(finding.line, "осталось: " + finding.text);
    std::vector<kvadrix::plot::Change> changed;
    for (kvadrix::plot::Change& change : changes) {
        const auto& before = fix.original.lines[std::size_t(change.line - 1)];
        bool same = change.mendedCount == 1 && fix.mended.lines[std::size_t(change.mendedFirst - 1)].text == before.text;
        if (!same) changed.push_back(std::move(change));
    }
    return changed;
}

// The lines of the original that a copy changed, as the fewest lines added
// and taken away tell them.
std::vector<kvadrix::plot::Change> changedLines(std::string_view original, std::string_view copy) {
    auto texts = [](std::string_view text) {
        // The lines are copied into strings because `program`, which the split lines come from,
        // ends with this lambda.
        std::vector<std::string> lines;
        kvadrix::check::Program program = kvadrix::check::splitLines(std::string(text));
        for (const auto& line : program.lines) lines.emplace_back(line.text);
        return lines;
    };
    std::vector<std::string> before = texts(original), after = texts(copy);
    std::vector<kvadrix::plot::Change> changes;
    for (const kvadrix::plot::Hunk& hunk : kvadrix::plot::differingLines(before, after)) {
        if (hunk.original == 0) {  // lines added: shown with the line before them, or the first
            if (before.empty()) continue;
            long line = long(std::max<std::size_t>(hunk.originalAt, 1));
            changes.push_back({line, long(hunk.originalAt > 0 ? hunk.copyAt : 1), long(hunk.copy + 1), {}});
            continue;
        }
        // Line by line; the last line of the stretch takes the copy's lines left over.
        for (std::size_t t = 0; t < hunk.original; ++t) {
            bool last = t + 1 == hunk.original;
            // Three lines replaced by five give counts 1, 1 and 5 - 2 = 3, so no line of the copy
            // is lost. Three replaced by one give 1, 0 and 0: a count of 0 marks a line with
            // nothing left in the copy.
            std::size_t count = last ? (hunk.copy > t ? hunk.copy - t : 0) : t < hunk.copy ? 1 : 0;
            changes.push_back({long(hunk.originalAt + t + 1), long(hunk.copyAt + t + 1), long(count), {}});
        }
    }
    return changes;
}

// Shared by --fix and --against, which can't be combined, so the page's single place for a copy is
// filled once. `copy` is not const because the stream is opened over its buffer. No findings are
// passed on, so the copy is converted but not checked.
void addCopy(kvadrix::plot::PageContent& content, std::string& copy, const std::string& name, const Options& options) {
    content.haveMended = true;
    content.mendedName = baseName(name);
    content.mended.listing = kvadrix::plot::listingText(copy);
    recordPath(copy, options, content.mended.path);
}

void addMendedCopy(kvadrix::plot::PageContent& content, const kvadrix::check::FixResult& fix, const Options& options) {
    std::string mended = kvadrix::check::joinLines(fix.mended);
    addCopy(content, mended, kvadrix::check::fixedName(options.input), options);
    content.changes = changedLines(fix);
}

// Why a part program could not be read whole, from errno.
std::string readFailure() {
    if (errno == EFBIG) return kvadrix::plot::filled(kvadrix::texts::kPlotFileTooLarge, {std::to_string(kvadrix::plot::kMaxFileSize >> 20)});
    return "не удалось прочитать: " + kvadrix::failureText(errno);
}

// Checks the part program, converts it with the core watching every block,
// and writes the page.
int writePage(const Options& options) {
    std::string program;
    if (!kvadrix::readWholeFile(options.input, program, kvadrix::plot::kMaxFileSize)) {
        return failure(options.input, readFailure());
    }
    kvadrix::plot::PageContent content;
    content.heading = {baseName(options.input), options.machine, options.legacy};
    // The machine's profile, when there is one, times the blocks; a tool cuts the stock.
    kvadrix::machine::MachineSetup setup;
    if (int status = kvadrix::machine::loadMachineSetup(kProgram, options.machineOptions, options.machine, setup);
        status >= 0) {
        return status;
    }
    std::optional<kvadrix::plot::StockTool> tool;
    if (int status = stockTool(setup, tool); status >= 0) return status;
    bool haveProfile = !setup.profile.fileName.empty();
    std::optional<kvadrix::plot::MachineRecorder> watch;
    if (haveProfile || tool) {
        watch.emplace(setup.machine, haveProfile, tool ? setup.stock : std::nullopt, tool);
        content.machine = &*watch;
        if (haveProfile) content.profileName = baseName(setup.profile.fileName);
    }
    // The mended copy first, so that the findings its mends left undone say so.
    std::optional<kvadrix::check::FixResult> fix;
    std::optional<kvadrix::check::MendTeller> mends;
    if (options.fix) {
        fix = kvadrix::check::fixProgram(program, options.machine, options.legacy);
        mends.emplace(*fix);
    }
    // One conversion draws the path, checks it on the machine, and times it.
    recordPath(program, options, content.original.path, &content.original.findings, watch ? &*watch : nullptr, &setup,
               mends ? &*mends : nullptr);
    if (watch) watch->finishStock();
    if (fix) addMendedCopy(content, *fix, options);
    if (!options.against.empty()) {
        std::string copy;
        if (!kvadrix::readWholeFile(options.against, copy, kvadrix::plot::kMaxFileSize)) {
            return failure(options.against, readFailure());
        }
        addCopy(content, copy, options.against, options);
        content.changes = changedLines(program, copy);
    }
    content.original.listing = kvadrix::plot::listingText(std::move(program));  // the program's last use
    if (!kvadrix::plot::fitPage(content)) {
        char sizes[192];
        std::snprintf(sizes, sizeof sizes, "её данные без точек дуг занимают %zu МиБ, страница вмещает %zu МиБ",
                      kvadrix::plot::pageDataBytes(content) >> 20, kvadrix::plot::kPageDataLimit >> 20);
        failure(options.input, std::string("программа слишком велика для страницы: ") + sizes);
        return kExitFindings;
    }
    return writeOutput(options, [&](std::FILE* out) {
        errno = 0;
        return kvadrix::plot::writePage(out, content);
    });
}

}  // namespace

int main(int argc, char** argv) {
    kvadrix::cleanUpOnEndingSignals();
    kvadrix::platform::Arguments arguments(argc, argv);
    Options options;
    if (int status = parseOptions(arguments.count(), arguments.values(), options); status >= 0) return status;
    const std::string& input = options.input;
    try {
        return options.html ? writePage(options) : drawPicture(options);
    } catch (const kvadrix::plot::FormatError& error) {
        return failure(error.line() > 0 ? input + ":" + std::to_string(error.line()) : input, error.what());
    } catch (const std::bad_alloc&) {
        return failure(input, "не хватает памяти, чтобы нарисовать его");
    } catch (const std::exception& error) {
        return failure("", error.what());
    }
    return kExitFileFailed;
}
