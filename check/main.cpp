// kvadrix-check: names every block of a part program whose path will not be
// what it means, with its line, before the program is converted.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Baseline.h"
#include "Check.h"
#include "CommandLine.h"
#include "Console.h"
#include "Encoding.h"
#include "Fix.h"
#include "FixCommand.h"
#include "Fold.h"
#include "InputFile.h"
#include "MachineOptions.h"
#include "Mend.h"
#include "OutputFile.h"
#include "Platform.h"
#include "Report.h"

namespace {

using kvadrix::kExitClean, kvadrix::kExitFindings, kvadrix::kExitFileFailed;

// Passed to the shared option, usage and output helpers as the program's name. The read and write
// failure messages in main and writeBaseline spell the same name out as a literal, so a rename has
// to touch both.
constexpr char kProgram[] = "kvadrix-check";

// The synopsis mirrors the combinations parseOptions refuses, and the stated defaults (gnu, note)
// have to agree with the code that applies them. The text is cut in two so that the machine
// options can stand between the halves.
constexpr char kHelpStart[] =
    "Использование: kvadrix-check -m СТАНОК [--legacy] [--format=gnu|json|sarif] [--stats]\n"
    "                     [--select=КОДЫ] [--ignore=КОДЫ] [--severity=СТЕПЕНЬ]\n"
    "                     [--baseline=ПРИНЯТЫЕ | --write-baseline=ПРИНЯТЫЕ] [--each]\n"
    "                     [--profile ФАЙЛ] [--stock ЗАГОТОВКА] [--tool ИМЯ]\n"
    "                     [--tool-diameter D] [--tool-shape ФОРМА] ФАЙЛ...\n"
    "   или: kvadrix-check --fix -m СТАНОК [--legacy] [--diff] [-o КОПИЯ]\n"
    "                     [--select=КОДЫ] [--ignore=КОДЫ] [--severity=СТЕПЕНЬ] ФАЙЛ...\n"
    "\n"
    "Проверяет управляющие программы до перевода в CLDATA: переводит каждую так же,\n"
    "как kvadrix (с --legacy как kvadrix-legacy), и называет каждый блок, путь\n"
    "которого будет не тем, что в нем записано, строкой вида\n"
    "  ФАЙЛ:СТРОКА:СТОЛБЕЦ: error|warning|note: текст [код]\n"
    "error - станок не выполнит программу как записано (дуга не выводится, путь\n"
    "отходит больше допуска, значение читается как 0), warning - путь меняется или\n"
    "может измениться, note - верно, но безвредно. ФАЙЛ '-' - стандартный ввод.\n"
    "\n"
    "Ключи:\n"
    "  -m, --machine СТАНОК  1 (ВФ11-М8), 2 (FCQV-83NC) или 3 (MA655A3)\n"
    "      --legacy          проверять перевод прежней редакцией\n"
    "      --format=ВИД      gnu (строки, по умолчанию), json (один документ JSON)\n"
    "                        или sarif (SARIF 2.1.0 для CI); JSON и SARIF в UTF-8\n"
    "      --json            то же, что --format=json\n"
    "      --stats           для каждого файла: блоки, записи, габариты, длины, время\n"
    "                        (на станке - по файлу описания станков: всего, по\n"
    "                        инструменту, участкам между отводами и подачам)\n"
    "      --select=КОДЫ     показывать замечания только этих кодов (через запятую)\n"
    "      --ignore=КОДЫ     не показывать замечания этих кодов\n"
    "      --severity=СТЕПЕНЬ  не показывать замечания мягче: error, warning или note\n"
    "                        (по умолчанию note - все)\n"
    "      --baseline=ПРИНЯТЫЕ  не показывать замечания, принятые в файле ПРИНЯТЫЕ\n"
    "                        (по имени файла, коду и тексту строки)\n"
    "      --write-baseline=ПРИНЯТЫЕ  записать показанные замечания в ПРИНЯТЫЕ\n"
    "                        вместо отчета: дальше они не показываются\n"
    "      --each            каждое замечание в каждой строке; без него повторы\n"
    "                        одного факта после трех строк - одно замечание на файл\n"
    "      --fix             записать исправленную копию: ФАЙЛ_fix.РАСШ рядом с ФАЙЛОМ\n"
    "                        (дуги разбиты на четверти, центр выписан, буквы в\n"
    "                        комментариях строчные, перед G0/G90 в режиме дуги G1,\n"
    "                        длинные строки и одиночные CR исправлены); правка\n"
    "                        остается, только если перевод копии ее подтвердил\n"
    "  -o, --output КОПИЯ    с --fix: куда записать копию ('-' - стандартный вывод)\n"
    "      --diff            с --fix: вывести изменения (diff -u) вместо копии\n";
// Then the machine options (kvadrix::machine::kMachineOptionsHelp), then:
constexpr char kHelpEnd[] =
    "  -h, --help            эта справка\n"
    "      --version         версия\n"
    "\n"
    "Ход станка, безопасная высота и скорости берутся из файла описания станков,\n"
    "заготовка - из --stock или оттуда же; замечание, которому не хватает\n"
    "значения, не делается.\n"
    "\n"
    "Коды: arc-refused, arc-deviation, radius-mismatch, no-points, value-missing,\n"
    "word-dropped, word-in-comment, unread-word, unread-code, helix, origin-skip, no-feed,\n"
    "centre-carried, line-split, lone-cr, lower-case-word, repeated-word,\n"
    "positioning-arc, out-of-reach, non-ascii, out-of-travel, rapid-into-stock,\n"
    "rapid-below-safe-z, cut-below-stock (подробно в man kvadrix-check).\n"
    "\n"
    "Текст выводится в UTF-8, в кодовой странице 866 - если ее называет локаль.\n"
    "\n"
    "Код возврата: 0 нет показанных error и warning (note не в счет), 1 есть\n"
    "показанный error или warning, 2 неверная командная строка, 3 файл не удалось прочитать\n"
    "(остальные все равно проверены) или файл описания станков не читается или неверен.\n"
    "С --fix: 0 в копии замечаний нет, 1 остались замечания, 2 также копия заменила бы\n"
    "входной файл (тогда ничего не пишется), 3 файл не удалось прочитать, исправить\n"
    "или копию записать.\n";

// Joined once during static initialisation. parseOptions hands its c_str() to the command-line
// reader, so it has to be an object that outlives that call, not a temporary.
const std::string kHelp = std::string(kHelpStart) + kvadrix::machine::kMachineOptionsHelp + kHelpEnd;

enum class Format { kGnu, kJson, kSarif };

// Filled by parseOptions and constant afterwards. Zero for the machine and an empty string for a
// file name mean "not given", and later tests rely on that instead of separate flags.
struct Options {
    int machine = 0;
    bool legacy = false;
    Format format = Format::kGnu;
    bool stats = false;
    bool fix = false, diff = false;  // --fix, --diff: the corrected copy
    std::string output;              // -o: where the copy goes
    kvadrix::check::FindingChoice choice;  // --select, --ignore, --severity
    std::string baseline;                  // --baseline: the accepted findings
    std::string newBaseline;               // --write-baseline: where the findings go instead
    bool each = false;                     // --each: a finding that repeats its fact on every line it is on
    kvadrix::machine::MachineOptions machineOptions;  // --profile, --stock, --tool...
    // Set as soon as a machine option is met, whatever its value, so that parseOptions can refuse
    // the pair with --fix without comparing machineOptions with its defaults.
    bool machineOptionGiven = false;
    std::vector<std::string> files;
};

// The findings of one file that were shown, by severity.
struct ShownCounts {
    long findings = 0, errors = 0, warnings = 0, notes = 0;
    // A severity that is neither error nor warning counts as a note, so findings stays equal to
    // errors + warnings + notes. The conditional picks the counter itself, not its value: a
    // warning raises findings and warnings by one each.
    void add(kvadrix::check::Severity severity) {
        ++findings;
        ++(severity == kvadrix::check::Severity::kError ? errors : severity == kvadrix::check::Severity::kWarning ? warnings : notes);
    }
};

// Default-constructed until main sets them from stdout and stderr, which it does before parsing
// the command line. The helpers below write through them and take no console argument.
kvadrix::Console out, err;

int usageError(const std::string& text) { return kvadrix::usageError(kProgram, text); }

// Parses the command line; returns -1 to go on, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    // Keys start at 256 to stay clear of the character codes of short options such as 'm' or 'o'.
    // They run to 263 for kEach. The switch tests them before the machine and choice options are
    // asked, so a key of the same number over there would be swallowed here.
    enum { kJson = 256, kFormat, kStats, kFix, kDiff, kBaseline, kWriteBaseline, kEach };
    // Follows the convention of parseOptions itself: -1 to go on, otherwise an exit status.
    // Combinations of options are not judged here, because the rest of the line has not been seen
    // yet.
    auto take = [&](int key, const char* value) {
        switch (key) {
            case kJson: options.format = Format::kJson; break;
            case kFormat:
                // The comparison is exact, so "JSON" is refused. --json writes the same field, and
                // whichever of the two is taken last decides the format.
                if (std::strcmp(value, "gnu") == 0) {
                    options.format = Format::kGnu;
                } else if (std::strcmp(value, "json") == 0) {
                    options.format = Format::kJson;
                } else if (std::strcmp(value, "sarif") == 0) {
                    options.format = Format::kSarif;
                } else {
                    return usageError(std::string("вид вывода - gnu, json или sarif, а не '") + value + "'");
                }
                break;
            case kStats: options.stats = true; break;
            case kFix: options.fix = true; break;
            case kDiff: options.diff = true; break;
            case kEach: options.each = true; break;
            case kBaseline:
            case kWriteBaseline:
                // An empty name has to be refused here: stored, it would look the same as the
                // option not being given, and the run would quietly go on without it.
                if (*value == '\0') return usageError("пустое имя файла принятых замечаний");
                (key == kBaseline ? options.baseline : options.newBaseline) = value;
                break;
            default:
                if (kvadrix::machine::isMachineOption(key)) {
                    options.machineOptionGiven = true;
                    return kvadrix::machine::takeMachineOption(kProgram, key, value, options.machineOptions);
                }
                // The last taker: a key that is neither listed above nor a machine option ends up
                // here.
                return kvadrix::check::takeChoiceOption(kProgram, key, value, options.choice);
        }
        return -1;
    };
    kvadrix::CompanionLine line{kProgram, kHelp.c_str(), "output",
                                {{"json", false, kJson}, {"stats", false, kStats}, {"format", true, kFormat},
                                 {"fix", false, kFix}, {"diff", false, kDiff}, {"each", false, kEach},
                                 {"baseline", true, kBaseline}, {"write-baseline", true, kWriteBaseline}}, take};
    // Both calls extend the table of long options, so they have to come before readCompanionLine,
    // which reads the line against it.
    kvadrix::check::addChoiceOptions(line.options);
    kvadrix::machine::addMachineOptions(line.options);
    kvadrix::SharedOptions shared;
    if (int status = kvadrix::readCompanionLine(line, argc, argv, shared, options.files); status >= 0) return status;
    options.machine = shared.machine;
    options.legacy = shared.legacy;
    options.output = shared.output;
    // From here on the whole line is known, so the order of options does not matter: "--diff
    // --fix" and "--fix --diff" pass alike. The first rule broken gives the message.
    if (options.machine == 0) return usageError("не указан станок: -m 1, -m 2 или -m 3");
    if (options.files.empty()) return usageError("не указан ни один файл");
    if ((options.diff || !options.output.empty()) && !options.fix) return usageError("--diff и -o - ключи --fix");
    // --json needs no test of its own, since it is stored as a format other than kGnu.
    if (options.fix && (options.format != Format::kGnu || options.stats)) {
        return usageError("--fix не сочетается с --format, --json и --stats");
    }
    // JSON has a per-file object that can carry the statistics. The SARIF document main writes has
    // no such object.
    if (options.format == Format::kSarif && options.stats) return usageError("--stats не сочетается с --format=sarif");
    if (options.fix && !(options.baseline.empty() && options.newBaseline.empty())) {
        return usageError("--baseline и --write-baseline не сочетаются с --fix");
    }
    if (!options.newBaseline.empty() && (options.format != Format::kGnu || options.stats)) {
        return usageError("--write-baseline пишет замечания вместо отчета: не вместе с --format и --stats");
    }
    // One copy name cannot serve several inputs. With -o already tied to --fix above, this
    // concerns the corrected copy alone.
    if (!options.output.empty() && options.files.size() > 1) return usageError("-o - только для одного файла");
    if (options.fix && options.machineOptionGiven) {
        return usageError("--profile, --stock, --tool, --tool-diameter и --tool-shape не сочетаются с --fix");
    }
    return -1;
}

// JSON and SARIF, which are UTF-8 whatever the locale: as they are into a
// file or a pipe, through the Unicode calls to a Windows console.
void emitJson(const std::string& utf8) {
    // sayBytes gets a C string, which cuts nothing off: JSON writes control characters, NUL
    // included, as escapes. The other branch writes by length and bypasses the console's encoding,
    // so the bytes stay UTF-8 under a locale with another code page.
    if (out.encoding == kvadrix::ConsoleEncoding::kUnicode) {
        kvadrix::sayBytes(out, utf8.c_str());
    } else {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
}

// One file: its findings as they come, then its summary. Returns false
// when it could not be read; `failure` then says why.
bool checkFile(const Options& options, const kvadrix::machine::MachineSetup& setup, kvadrix::check::Baseline& accepted, kvadrix::check::Baseline& written,
               const std::string& name, kvadrix::check::CheckResult& result, ShownCounts& shown, std::string& failure,
               bool& firstJson) {
    bool standardInput = name == "-";
    // JSON and SARIF tell what --fix would do about each finding: a file is
    // read whole, and fixed beside the check at its first finding that has a
    // mend. Standard input, a FIFO or a device is only checked, as it streams
    // (a second read could not see it again), and so is a file past the
    // limit of a whole file.
    std::string whole;
    bool haveWhole = false;
    // The kind is asked before anything is opened. In the gnu format this is false, so haveWhole
    // stays false and the program is streamed.
    bool fixBeside = options.format != Format::kGnu && !standardInput &&
                     kvadrix::platform::kindOf(name) == kvadrix::platform::FileKind::kRegular;
    if (fixBeside) {
        haveWhole = kvadrix::readWholeFile(name, whole, kvadrix::kWholeFileLimit);
        // EFBIG means the file is past the limit, which is not a failure: haveWhole stays false
        // and the file is opened below and streamed. Other errors end this file here, with errno
        // read before another call can change it.
        if (!haveWhole && errno != EFBIG) {
            failure = kvadrix::failureText(errno);
            return false;
        }
    }
    // A folder is refused with EISDIR, as a named file or as standard input.
    std::FILE* input = haveWhole ? nullptr : standardInput ? stdin : kvadrix::openPartProgram(name);
    // Setting input to null with EISDIR sends a folder on standard input through the same failure
    // branch as a file that could not be opened.
    if (!haveWhole && standardInput && kvadrix::platform::kindOf(stdin) == kvadrix::platform::FileKind::kFolder) {
        input = nullptr;
        errno = EISDIR;
    }
    // A null input is normal when the text is already in memory, hence the second condition.
    if (input == nullptr && !haveWhole) {
        failure = kvadrix::failureText(errno);
        return false;
    }
    // Declared before mends so that it is destroyed after it: mends is built from the result held
    // here.
    std::optional<kvadrix::check::FixResult> fix;
    std::optional<kvadrix::check::MendTeller> mends;
    // The fix is a second piece of work over the whole text, so it waits for the first finding
    // that needs it and is then kept. A file with no mendable finding does not pay for it, and ten
    // such findings still cost one fixProgram call.
    auto mendsBeside = [&]() -> const kvadrix::check::MendTeller& {
        if (!mends) mends.emplace(fix.emplace(kvadrix::check::fixProgram(whole, options.machine, options.legacy)));
        return *mends;
    };
    const std::string shownName = kvadrix::encoding::escapedName(name);
    kvadrix::check::CheckJob job;
    job.input = input;
    if (haveWhole) job.inputText = whole;
    job.machineNumber = options.machine;
    job.legacyEdition = options.legacy;
    job.machine = &setup;
    job.machineTime = options.stats;
    // The one place where findings are counted, and it sits behind the folder: the counts in the
    // JSON summary and the exit status reflect what was shown, not how many lines had the fact.
    auto show = [&](const kvadrix::check::Finding& finding) {
        shown.add(finding.severity);
        if (options.format != Format::kGnu) {
            auto json = options.format == Format::kJson ? kvadrix::check::findingJson(name, finding)
                                                        : kvadrix::check::sarifResult(name, finding);
            // The separator goes before the finding, so no trailing comma is left. firstJson
            // belongs to main and spans the files: two findings in one file and one in the next
            // come out as "\nA,\nB,\nC". The replace handler swaps bytes that are not valid UTF-8
            // for a substitute character; the default one would throw.
            emitJson((firstJson ? "\n" : ",\n") + json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            firstJson = false;
        } else {
            kvadrix::sayBytes(out, shownName.c_str());
            kvadrix::say(out, kvadrix::check::warningLine(finding).c_str());
        }
    };
    // Every finding is accepted or not on its own line; what is shown may be told once for several.
    kvadrix::check::FindingFolder folder(show, options.each);
    kvadrix::check::Finding proposed;  // a finding with the centres that would answer it
    job.onFinding = [&](const kvadrix::check::Finding& finding) {
        // Filtering comes first, so a finding that is deselected or already accepted is neither
        // counted, shown nor written to a new baseline.
        if (!options.choice.shows(finding) || accepted.accepts(name, finding)) return;
        // A finding taken here does not reach show, so the counts stay at zero and a run with
        // --write-baseline ends with kExitClean even if it met errors, provided the files could be
        // read and the baseline written.
        if (!options.newBaseline.empty()) return written.add(name, finding);
        if (haveWhole && kvadrix::check::mendable(finding.code)) {
            // The finding arrives as const, so the mend is added to a copy.
            kvadrix::check::Finding told = finding;
            mendsBeside().tell(told);
            return folder.add(told);
        }
        // Reached for streamed input, and for codes without a mend when the text is in memory. A
        // radius mismatch gets proposed centres, again on a copy; the rest pass unchanged.
        if (finding.code != kvadrix::check::Code::kRadiusMismatch) return folder.add(finding);
        proposed = finding;
        kvadrix::check::proposeCentres(proposed, options.machine);
        folder.add(proposed);
    };
    // Cleared so that an error left by an earlier call is not taken for the reason of a failed
    // read.
    errno = 0;
    result = kvadrix::check::checkProgram(job);
    // Lets the folder finish telling while show, the counts and the mends are still in scope. main
    // reads the counts as soon as this function returns.
    folder.finish();
    // Saved before fclose, which may change errno. If no error was recorded although reading
    // failed, EIO stands in for it below.
    int error = errno;
    if (input != nullptr && !standardInput) std::fclose(input);
    if (result.readError) failure = kvadrix::failureText(error != 0 ? error : EIO);
    return !result.readError;
}

// The files the run reads: the part programs and the accepted findings.
std::vector<kvadrix::FileIdentity> inputsOf(const Options& options) {
    std::vector<kvadrix::FileIdentity> inputs;
    for (const std::string& name : options.files) {
        // A name without an identity, such as a file that does not exist, is skipped: there is
        // nothing there to protect from being overwritten. Identities are compared instead of
        // names because two different paths can lead to the same file.
        if (auto file = name == "-" ? kvadrix::streamIdentity(stdin) : kvadrix::fileIdentity(name)) inputs.push_back(*file);
    }
    if (auto file = kvadrix::fileIdentity(options.baseline); file && !options.baseline.empty()) inputs.push_back(*file);
    return inputs;
}

// The accepted findings into their file, which is never one the run reads.
bool writeBaseline(const Options& options, const kvadrix::check::Baseline& written) {
    kvadrix::OutputFile file;
    // Has to come before create, so that the files to protect are known when the output is opened.
    // EEXIST is reported below as the output being an input file.
    file.keepClear(inputsOf(options));
    std::string text = written.text();
    // The order carries the guarantee: commit is reached only after create succeeded and the full
    // length was written, so a short write does not get committed.
    if (file.create(options.newBaseline) && std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size() &&
        file.commit()) {
        return true;
    }
    int error = errno;
    kvadrix::say(err, "kvadrix-check: ");
    kvadrix::sayBytes(err, kvadrix::encoding::escapedName(options.newBaseline).c_str());
    kvadrix::say(err, (": не удалось записать принятые замечания: " +
                       (error == EEXIST ? std::string("это входной файл") : kvadrix::failureText(error)) + "\n").c_str());
    return false;
}

}  // namespace

// The order matters: consoles, options, then the --fix branch, which leaves before the machine
// file is loaded. A check writes the head of the report, the findings as they come, the tail with
// the per-file summaries, and last the new baseline.
int main(int argc, char** argv) {
    // A file-size limit then fails a write of the report or the copy, as a full disk would.
    kvadrix::cleanUpOnEndingSignals();
    out = kvadrix::companionConsoleFor(stdout);
    err = kvadrix::companionConsoleFor(stderr);
    kvadrix::platform::Arguments arguments(argc, argv);
    Options options;
    int parsed = parseOptions(arguments.count(), arguments.values(), options);
    if (parsed >= 0) return parsed;
    // parseOptions has already refused the options this branch would drop: report formats,
    // --stats, baselines and the machine options.
    if (options.fix) {
        return kvadrix::check::runFix(
            {options.machine, options.legacy, options.diff, options.output, options.files, options.choice}, out, err);
    }
    // Asked before the check starts, so a hopeless name is refused at once and not after a long
    // run. writeBaseline guards against the same files again when it creates the output.
    if (!options.newBaseline.empty() && kvadrix::namesAnyOf(options.newBaseline, inputsOf(options))) {
        return usageError(options.newBaseline + ": принятые замечания не пишутся поверх входного файла");
    }
    kvadrix::machine::MachineSetup setup;
    if (int status = kvadrix::machine::loadMachineSetup(kProgram, options.machineOptions, options.machine, setup); status >= 0) {
        return status;
    }
    // Static because stdout may still use the buffer after main returns, when the library flushes
    // at exit. It holds 65536 bytes and has to be installed before the report's first write.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    if (options.format == Format::kJson) {
        // The head is written as text and leaves the findings array open, so findings can be
        // streamed without holding the whole report in memory. The tail after the loop closes it,
        // and the brackets of the two have to match.
        emitJson(std::string("{\"program\":\"kvadrix-check\",\"version\":\"") + KVADRIX_VERSION + "\",\"machine\":" +
                 std::to_string(options.machine) + ",\"edition\":\"" + (options.legacy ? "legacy" : "current") +
                 "\",\"findings\":[");
    } else if (options.format == Format::kSarif) {
        nlohmann::ordered_json driver = {{"name", "kvadrix-check"}, {"version", KVADRIX_VERSION},
                                         {"rules", kvadrix::check::sarifRules()}};
        emitJson("{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
                 "\"runs\":[{\"tool\":{\"driver\":" + driver.dump() + "},\"results\":[");
    }
    kvadrix::check::Baseline accepted, written;
    // EINVAL is read as "not a file of accepted findings"; other values are ordinary file errors.
    // Without --baseline, accepted stays as constructed.
    if (!options.baseline.empty() && !accepted.read(options.baseline)) {
        kvadrix::say(err, "kvadrix-check: ");
        kvadrix::sayBytes(err, kvadrix::encoding::escapedName(options.baseline).c_str());
        kvadrix::say(err, (": не удалось прочитать принятые замечания: " +
                           (errno == EINVAL ? std::string("это не файл принятых замечаний") : kvadrix::failureText(errno)) + "\n").c_str());
        return kExitFileFailed;
    }
    // Summaries are collected during the loop because the findings array is still open then; they
    // go out in the tail.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    nlohmann::ordered_json notifications = nlohmann::ordered_json::array();
    bool anyFinding = false, anyUnreadable = false, firstJson = true;
    for (const std::string& name : options.files) {
        kvadrix::check::CheckResult result;
        ShownCounts counts;
        std::string failure;
        bool read = checkFile(options, setup, accepted, written, name, result, counts, failure, firstJson);
        std::string shown = name == "-" ? "-" : name;
        // An unreadable file does not stop the run; the remaining ones are still checked. The
        // flush puts the findings written so far ahead of the message when both streams share a
        // terminal.
        if (!read) {
            anyUnreadable = true;
            std::fflush(stdout);
            kvadrix::say(err, "kvadrix-check: ");
            kvadrix::sayBytes(err, kvadrix::encoding::escapedName(shown).c_str());
            kvadrix::say(err, (": не удалось прочитать: " + failure + "\n").c_str());
        }
        // Notes are left out: a file with three notes and nothing else does not change the exit
        // status. Findings shown before a read error still count.
        anyFinding = anyFinding || counts.errors + counts.warnings > 0;
        if (options.format == Format::kSarif) {
            if (!read) notifications.push_back(kvadrix::check::sarifNotification(shown, failure));
        } else if (options.format == Format::kJson) {
            // The name is converted to UTF-8 because files.dump() in the tail uses the default
            // handler, which throws on invalid bytes.
            nlohmann::ordered_json file = {{"file", kvadrix::encoding::toUtf8(shown)}, {"read", read},
                                   {"findings", counts.findings}, {"errors", counts.errors},
                                   {"warnings", counts.warnings}, {"notes", counts.notes}};
            if (!read) file["error"] = failure;
            if (options.stats && read) file["stats"] = kvadrix::check::statsJson(result.stats);
            files.push_back(file);
        } else if (options.stats && read) {
            kvadrix::say(out, kvadrix::check::statsText(kvadrix::encoding::escapedName(shown), result.stats).c_str());
        }
        if (std::ferror(stdout)) return kvadrix::finishStandardOutput(kProgram);  // the rest would go nowhere
    }
    if (options.format == Format::kJson) {
        // With no finding shown the array closes on the same line as "[]"; otherwise a line break
        // sets the closing bracket apart from the last finding.
        emitJson((firstJson ? "" : "\n") + std::string("],\"files\":") + files.dump() + "}\n");
    } else if (options.format == Format::kSarif) {
        // Tells whether the files could be read, not whether they had findings: a program full of
        // errors still gives true.
        nlohmann::ordered_json invocation = {{"executionSuccessful", !anyUnreadable},
                                             {"toolExecutionNotifications", notifications}};
        emitJson((firstJson ? "" : "\n") + std::string("],\"invocations\":[") + invocation.dump() + "]}]}\n");
    }
    // The report is finished first. If it could not be written, the run ends with that status and
    // no new baseline is made.
    if (int status = kvadrix::finishStandardOutput(kProgram); status != kExitClean) return status;
    if (!options.newBaseline.empty() && !writeBaseline(options, written)) return kExitFileFailed;
    // An unreadable file outranks findings: with one file missing and an error shown in another,
    // the status is kExitFileFailed, not kExitFindings.
    return anyUnreadable ? kExitFileFailed : anyFinding ? kExitFindings : kExitClean;
}
