// tessarin-cli: the window's generators and section reader without a window.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <charconv>

#include "checks/drawing_check.h"
#include "checks/input_check.h"
#include "drawing/script_reader.h"
#include "dxf_in/dxf_reader.h"
#include "fit/drawing_content.h"
#include "fit/proposals.h"
#include "formats/dxf_writer.h"
#include "formats/section_preview.h"
#include "formats/sheet_index.h"
#include "formats/svg_writer.h"
#include "platform/platform.h"
#include "scripts/generators.h"
#include "scripts/progress_report.h"
#include "scripts/regional.h"
#include "settings/ini_edit.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/program_info.h"
#include "uLib/sample_input.h"
#include "version.h"

namespace {

using namespace tessarin;

// How far a long build has come, on stderr when a person reads it there (a
// terminal), as one line rewritten in place from half a second on and wiped
// at the end; nothing at all when stderr is a file or a pipe. Ctrl-C stops
// the build safely: a script is written to a temporary file until it is whole.
class TerminalProgress {
 public:
  explicit TerminalProgress(std::string what)
      : what_(std::move(what)),
        terminal_(platform::IsTerminal(platform::StandardStream::kError)),
        report_(
            [start = std::chrono::steady_clock::now()] {
              return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            },
            [this](int percent) { Show(percent); }) {}
  ~TerminalProgress() {
    if (report_.Shown()) platform::WriteText(platform::StandardStream::kError, "\r" + std::string(width_, ' ') + "\r");
  }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // For ScriptEnvironment::progress: empty when nobody would read it.
  std::function<void(std::uint64_t, std::uint64_t)> Report() {
    if (!terminal_) return {};
    return [this](std::uint64_t lines, std::uint64_t expected) { report_(lines, expected); };
  }

 private:
  void Show(int percent) {
    const std::string line = "tessarin-cli: " + what_ + " " + std::to_string(percent) + "%";
    width_ = std::max(width_, line.size());
    platform::WriteText(platform::StandardStream::kError, "\r" + line);
  }

  std::string what_;
  bool terminal_;
  std::size_t width_ = 0;
  ProgressReport report_;
};

// The input file the window edits, the command line's default --input.
NativePath DefaultInputFile() { return LocateInputFile(AppFolderOf(ProgramPath()), "Tessarin").file; }

std::string Usage() {
  return "Usage: tessarin-cli COMMAND [OPTIONS]\n"
         "       tessarin-cli --help | --version\n"
         "\n"
         "Writes the AutoCAD scripts of the Tessarin window without a window.\n"
         "\n"
         "Commands:\n"
         "  show --section NAME [--input FILE] [--decimal-separator C]\n"
         "        print the resolved settings of a section, one Key=value a line\n"
         "  sections [--input FILE]\n"
         "        print the section names of the input file in file order\n"
         "  grid|cross|save|plot --section NAME [--input FILE] [--folder DIR]\n"
         "        [--time \"YYYY-MM-DD hh:mm:ss\"] [--user NAME] [--decimal-separator C]\n"
         "        [--strict]\n"
         "        write the grid, coordinate-cross, sheet save or sheet save-and-plot\n"
         "        script into DIR (default: the current folder) and print its name\n"
         "  preview --section NAME [--input FILE] [--kind grid|cross|save|plot|all]\n"
         "        [--decimal-separator C] [--all-values] [--dxf FILE] [--strict] --svg OUT.svg\n"
         "        draw what the section's scripts draw (default kind: all) as an SVG\n"
         "        picture, read back from the scripts as the buttons would make them;\n"
         "        with --dxf over the user's drawing in a quiet colour, the layers\n"
         "        LayU leaves out fainter still\n"
         "  preview --script FILE.scr [--all-values] --svg OUT.svg\n"
         "        draw a script file that this program wrote, as an SVG picture\n"
         "        Blocks' attribute values are drawn up to 25000 of them, so that a\n"
         "        browser opens the picture in seconds; --all-values draws them all\n"
         "  dxf --section NAME [--input FILE] [--kind grid|cross|save|all]\n"
         "        [--decimal-separator C] [--strict] --out OUT.dxf\n"
         "        what the section's scripts draw (default kind: all) as a DXF drawing\n"
         "        (AutoCAD 2000, ASCII) for any CAD program: lines, texts, the blocks\n"
         "        with their attribute values, the sheets outlined and numbered\n"
         "  index --section NAME [--input FILE] [--crs EPSG:N] [--decimal-separator C]\n"
         "        [--strict] --geojson OUT.geojson\n"
         "        the sheets the save script visits, in its order, as GeoJSON polygons\n"
         "        in the drawing's own coordinates, for a map series (QGIS atlas):\n"
         "        name, drawing, number, page, row, col and the neighbours that are\n"
         "        sheets too, by where they lie (north is +y): their names (north,\n"
         "        south, east, west) and numbers (north_nr, south_nr, east_nr,\n"
         "        west_nr), null where there is none; every name fits a shapefile\n"
         "        GeoJSON itself knows only longitude and latitude (WGS 84), which a\n"
         "        drawing's coordinates are not, so the file names no system unless\n"
         "        --crs gives one: then it carries the older \"crs\" member, which\n"
         "        GDAL and QGIS read\n"
         "  register --section NAME [--input FILE] [--decimal-separator C] [--strict]\n"
         "        --csv OUT.csv\n"
         "        the drawing register: one row per sheet the save script visits, in\n"
         "        its order (page, number, drawing, name, row, col, x_min, y_min,\n"
         "        x_max, y_max, and the neighbours' sheet numbers north, south, east,\n"
         "        west), UTF-8 with a byte-order mark; fields parted by \",\", or by\n"
         "        \";\" with decimal commas when the decimal separator is \",\" (then\n"
         "        every field holding a \",\" is quoted)\n"
         "  drawing --dxf FILE [--layers PATTERN] [--boxes]\n"
         "        read a DXF drawing (R12 to R2018, ASCII or binary) and print what it\n"
         "        holds, one key: value a line: file, version, codepage, units,\n"
         "        entities (model space's count), types, layers, skipped (what has no\n"
         "        extent of its own, with counts) and extents XMIN YMIN XMAX YMAX of\n"
         "        model space's content on layers that are on and thawed\n"
         "        --layers takes AutoCAD's wildcards (* ? # @ . [...] ~ for not, \",\"\n"
         "        between patterns, ` to escape); extents then hold those layers only\n"
         "        --boxes prints instead one line per model-space entity: handle, type,\n"
         "        layer, xmin, ymin, xmax, ymax, parted by tabs (an INSERT's box holds\n"
         "        all it inserts, its attributes too)\n"
         "  check [--input FILE] [--section NAME] [--decimal-separator C]\n"
         "        print what the input file says that is not read as it looks, one\n"
         "        finding a line as FILE:LINE: warning|note: message; exit 1 only\n"
         "        with warnings (notes are harmless)\n"
         "        With --dxf FILE (and --section) the user's drawing is read too: a\n"
         "        sheet the save script saves that holds nothing of it is a note, a\n"
         "        cell with content that no sheet saves a warning naming the cell\n"
         "  fit --section NAME --dxf FILE [--input FILE] [--decimal-separator C]\n"
         "        [--apply]\n"
         "        print the grid fitted round the drawing's content, for the section's\n"
         "        Xd and Yd, as the input file holds it: Xo=, Yo=, Xn=, Yn=, one a\n"
         "        line. The content is what lies on the layers LayU selects (AutoCAD's\n"
         "        wildcards, e.g. ~RAM,~TITEL*; empty: every layer) that are on and\n"
         "        thawed, widened by MargU, the corner on whole multiples of SnapU\n"
         "        (empty or 0: the cell size); a negative Xd or Yd grows the grid\n"
         "        leftwards or down from it\n"
         "  sheets --section NAME --dxf FILE [--input FILE] [--decimal-separator C]\n"
         "        [--apply]\n"
         "        print NrUrval= with the sheets of the grid as it stands that hold\n"
         "        content, in the order the save script visits them (empty when every\n"
         "        cell does). A cell holds content when a line or curve passes through\n"
         "        its inside, an area, closed outline or text's box covers it, or a\n"
         "        point lies in it; touching only its edge is not enough. When no\n"
         "        NrUrval selects exactly those cells (names the labels do not tell\n"
         "        apart), or it would be longer than the 2,047 bytes the input file's\n"
         "        reader keeps, that is said and nothing is printed or written\n"
         "        --apply writes the printed keys into the section's own lines of the\n"
         "        input file (changed there, or added at the section's end); every\n"
         "        other byte of the file stays as it was\n"
         "  index and register take --dxf FILE too: each sheet then carries the\n"
         "  count of the drawing's counted entities in it (\"entities\")\n"
         "\n"
         "  Every command that reads a section (check aside) first prints the\n"
         "  check's warnings about the scripts it makes or draws, on stderr as\n"
         "  FILE:LINE: warning: message; with --strict a warning ends the command\n"
         "  with status 1 and nothing is written.\n"
         "\n"
         "  --input defaults to the window's input file, here\n"
         "    " +
         ShownPath(DefaultInputFile()) +
         "\n"
         "  (Tessarin.ini beside this program where that may be written and the\n"
         "  program is not an installed one (an unpacked zip, a copied folder), else\n"
         "  the user's own file in the Nordvinkel settings folder). Until that file\n"
         "  exists, what the window would show is read instead (a Tessarin.ini\n"
         "  beside this program, else the sample input), as a line on stderr says.\n"
         "  An input file that is given but does not exist or cannot be read is an\n"
         "  error, as is a --section that the file does not hold (show aside):\n"
         "  nothing is written.\n"
         "  Exit status: 0 done, 1 error (check: warnings), 2 usage error.\n"
         "\n"
         "  On Windows a console window gets the output as characters, so names such\n"
         "  as \"\xC3\x85sa\" show right whatever its code page; redirected to a file or\n"
         "  a pipe the output is bytes: UTF-8, except that show and sections copy the\n"
         "  input file's own text (code page 1252).\n"
         "  On Windows no path may hold a quote (\"). In cmd a \\ just before a closing\n"
         "  quote keeps the quote: --folder \"C:\\ut data\\\" arrives as C:\\ut data\"\n"
         "  (with any options after it swallowed), and is refused. Write\n"
         "  --folder \"C:\\ut data\" or --folder \"C:\\ut data\\\\\" instead.\n";
}

struct UsageError {
  std::string message;  // UTF-8
};

// A path option's value (UTF-8) that holds a quote. No Windows path may; one
// that does almost always comes from cmd, where a \ just before a closing
// quote keeps the quote: --folder "C:\ut data\" arrives as C:\ut data", with
// whatever followed on the line taken into it. Refused, never guessed at.
void RefuseQuotedPath(const std::string& option, const std::string& value) {
#ifdef _WIN32
  const std::size_t quote = value.find('"');
  if (quote == std::string::npos) return;
  std::string folder = value.substr(0, quote);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // "C:" alone is the drive's current folder, not its root.
  const std::string plain = folder.size() == 2 && folder[1] == ':' ? folder + "\\" : "\"" + folder + "\"";
  throw UsageError{option + " " + value +
                   ": a path cannot hold a quote (\"). In cmd a \\ just before a closing quote keeps the quote "
                   "in the argument, and what follows may be taken into it too. Write " +
                   plain + " or \"" + folder + "\\\\\""};
#else
  (void)option;
  (void)value;  // a quote is an ordinary character in a POSIX path
#endif
}

// The options that name a file or folder: kept as the system spelt them.
bool IsPathOption(const std::string& option) {
  return option == "--input" || option == "--folder" || option == "--svg" || option == "--script" ||
         option == "--out" || option == "--geojson" || option == "--csv" || option == "--dxf";
}

struct Options {
  std::string command;
  std::map<std::string, std::string> values;  // code page 1252; a path option's as given

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  std::string Get(const std::string& key, const std::string& fallback = {}) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  NativePath Path(const std::string& key) const { return NativePath(Get(key)); }
};

void CheckDrawingOptions(const Options& options) {
  if (!options.Has("--section")) throw UsageError{options.command + " needs --section NAME"};
  if (options.command == "dxf") {
    if (!options.Has("--out")) throw UsageError{"dxf needs --out OUT.dxf"};
    const std::string kind = options.Get("--kind", "all");
    if (kind != "grid" && kind != "cross" && kind != "save" && kind != "all") {
      throw UsageError{"--kind wants grid, cross, save or all, not '" + kind + "'"};
    }
    return;
  }
  if (options.command == "register") {
    if (!options.Has("--csv")) throw UsageError{"register needs --csv OUT.csv"};
    return;
  }
  if (!options.Has("--geojson")) throw UsageError{"index needs --geojson OUT.geojson"};
  if (options.Has("--crs") && !EpsgCode(options.Get("--crs"))) {
    throw UsageError{"--crs wants EPSG:N, not '" + options.Get("--crs") + "'"};
  }
}

// The commands on the user's drawing need the section and the drawing; the
// check's drawing findings are about one section.
void CheckUserDrawingOptions(const Options& options) {
  if (options.command == "check") {
    if (options.Has("--dxf") && !options.Has("--section")) throw UsageError{"check --dxf needs --section NAME"};
    return;
  }
  if (!options.Has("--section")) throw UsageError{options.command + " needs --section NAME"};
  if (!options.Has("--dxf")) throw UsageError{options.command + " needs --dxf FILE"};
}

Options ParseArguments(const std::vector<std::string>& argv) {
  const int argc = static_cast<int>(argv.size());
  static const std::map<std::string, std::vector<std::string>> allowed = {
      {"show", {"--section", "--input", "--decimal-separator"}},
      {"sections", {"--input"}},
      {"grid", {"--section", "--input", "--folder", "--time", "--user", "--decimal-separator", "--strict"}},
      {"cross", {"--section", "--input", "--folder", "--time", "--user", "--decimal-separator", "--strict"}},
      {"save", {"--section", "--input", "--folder", "--time", "--user", "--decimal-separator", "--strict"}},
      {"plot", {"--section", "--input", "--folder", "--time", "--user", "--decimal-separator", "--strict"}},
      {"preview",
       {"--section", "--input", "--kind", "--svg", "--script", "--decimal-separator", "--all-values", "--strict",
        "--dxf"}},
      {"check", {"--section", "--input", "--decimal-separator", "--dxf"}},
      {"dxf", {"--section", "--input", "--kind", "--out", "--decimal-separator", "--strict"}},
      {"index", {"--section", "--input", "--crs", "--geojson", "--decimal-separator", "--strict", "--dxf"}},
      {"register", {"--section", "--input", "--csv", "--decimal-separator", "--strict", "--dxf"}},
      {"fit", {"--section", "--input", "--dxf", "--decimal-separator", "--apply"}},
      {"sheets", {"--section", "--input", "--dxf", "--decimal-separator", "--apply"}},
      {"drawing", {"--dxf", "--layers", "--boxes"}},
  };
  if (argc < 2) throw UsageError{"no command given"};
  Options options;
  options.command = argv[1];
  auto known = allowed.find(options.command);
  if (known == allowed.end()) throw UsageError{"unknown command '" + options.command + "'"};
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const auto& names = known->second;
    if (std::find(names.begin(), names.end(), arg) == names.end()) {
      throw UsageError{"unknown option '" + arg + "' for " + options.command};
    }
    if (arg == "--all-values" || arg == "--strict" || arg == "--apply" || arg == "--boxes") {
      // A switch: it takes no value.
      if (inlineValue) throw UsageError{"option " + arg + " takes no value"};
    } else if (!inlineValue) {
      if (i + 1 >= argc) throw UsageError{"option " + arg + " needs a value"};
      value = argv[++i];
    }
    if (IsPathOption(arg)) RefuseQuotedPath(arg, value);
    // Which of two values was meant is not for us to guess.
    if (options.Has(arg)) throw UsageError{"option " + arg + " given more than once"};
    // Layer names are UTF-8 in a drawing, so the pattern stays UTF-8 too.
    options.values[arg] = IsPathOption(arg) || arg == "--layers" ? value : Utf8ToCp1252(value);
  }
  if (options.command == "preview") {
    if (options.Has("--section") == options.Has("--script")) {
      throw UsageError{"preview needs either --section NAME or --script FILE"};
    }
    if (options.Has("--script") &&
        (options.Has("--input") || options.Has("--kind") || options.Has("--decimal-separator") ||
         options.Has("--strict") || options.Has("--dxf"))) {
      throw UsageError{"preview --script takes no --input, --kind, --decimal-separator, --strict or --dxf"};
    }
    if (!options.Has("--svg")) throw UsageError{"preview needs --svg OUT.svg"};
    if (options.Has("--kind") && !PreviewKindNamed(options.Get("--kind"))) {
      throw UsageError{"--kind wants grid, cross, save, plot or all, not '" + Cp1252ToUtf8(options.Get("--kind")) +
                       "'"};
    }
  } else if (options.command == "dxf" || options.command == "index" || options.command == "register") {
    CheckDrawingOptions(options);
  } else if (options.command == "fit" || options.command == "sheets" || options.command == "check") {
    CheckUserDrawingOptions(options);
  } else if (options.command == "drawing") {
    if (!options.Has("--dxf")) throw UsageError{"drawing needs --dxf FILE"};
  } else if (options.command != "sections" && options.command != "check" && !options.Has("--section")) {
    throw UsageError{options.command + " needs --section NAME"};
  }
  return options;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A date and time of the calendar, "YYYY-MM-DD hh:mm:ss" (fields of one digit
// fewer taken as well); nothing else: no sign, space or day that is not there.
DateTime ParseTime(const std::string& text) {
  const auto refused = [&] {
    return UsageError{"--time wants a date and time \"YYYY-MM-DD hh:mm:ss\", not \"" + Cp1252ToUtf8(text) + "\""};
  };
  DateTime t;
  struct Field {
    int* value;
    std::size_t maxDigits;
    char after;  // '\0': the end of the text
  } const fields[] = {{&t.year, 4, '-'}, {&t.month, 2, '-'},  {&t.day, 2, ' '},
                      {&t.hour, 2, ':'}, {&t.minute, 2, ':'}, {&t.second, 2, '\0'}};
  std::size_t at = 0;
  for (const Field& f : fields) {
    std::size_t digits = 0;
    *f.value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < f.maxDigits) {
      *f.value = *f.value * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0) throw refused();
    if (f.after == '\0' ? at != text.size() : at >= text.size() || text[at++] != f.after) throw refused();
  }
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    throw refused();
  }
  return t;
}

char DecimalSeparator(const Options& options) {
  if (!options.Has("--decimal-separator")) return RegionalDecimalSeparator();
  std::string sep = options.Get("--decimal-separator");
  if (sep.size() != 1) throw UsageError{"--decimal-separator wants one character"};
  return sep[0];
}

// What a command reads: the input file, or for a new user (no --input, and
// no own file yet) what the window would show.
struct Input {
  NativePath file;                  // read, or with text: the user's own file to be
  std::optional<std::string> text;  // the sample, from no file
  NativePath shownName;             // in findings and messages

  IniFile Load() const { return text ? IniFile(*text) : IniFile::Load(file); }
};

// Says on stderr which input is read, where it is not the user's own file.
void SayInputRead(const std::string& what, const NativePath& ownFile) {
  platform::WriteText(platform::StandardStream::kError, "tessarin-cli: reading " + what + ": your own input file " +
                                                            ShownPath(ownFile) + " does not exist yet\n");
}

Input InputOf(const Options& options) {
  if (options.Has("--input")) return {options.Path("--input"), std::nullopt, options.Path("--input")};
  const InputLocation place = LocateInputFile(AppFolderOf(ProgramPath()), "Tessarin");
  if (platform::SystemFiles().KindOf(place.file.Spelling()) != platform::FileKind::kMissing)
    return {place.file, std::nullopt, place.file};
  // Until the window first saves the user's file it shows the template
  // beside the program, else the sample; the command line reads the same.
  if (!place.firstText.empty() &&
      platform::SystemFiles().KindOf(place.firstText.Spelling()) == platform::FileKind::kRegular) {
    SayInputRead(ShownPath(place.firstText), place.file);
    return {place.firstText, std::nullopt, place.firstText};
  }
  SayInputRead("the sample input", place.file);
  return {place.file, std::string(SampleInput()), NativePath("sample input")};
}

// Text (UTF-8) to standard output: a console window shows it as characters.
void Print(const std::string& utf8) { platform::WriteText(platform::StandardStream::kOutput, utf8); }

// Lines as the input file holds them (code page 1252): redirected they are
// those bytes; a terminal or console window shows their characters, with
// control characters quoted.
void PrintListing(const std::string& cp1252) {
  if (platform::IsTerminal(platform::StandardStream::kOutput)) {
    std::string shown;
    for (std::size_t start = 0; start < cp1252.size();) {
      std::size_t end = std::min(cp1252.find('\n', start), cp1252.size());
      shown += ShownText(std::string_view(cp1252).substr(start, end - start));
      if (end < cp1252.size()) shown += '\n';
      start = end + 1;
    }
    Print(shown);
  } else {
    std::fwrite(cp1252.data(), 1, cp1252.size(), stdout);
  }
}

// The attribute values a picture shows at most.
std::size_t ValueLimit(const Options& options) {
  return options.Has("--all-values") ? std::numeric_limits<std::size_t>::max() : kValueTextLimit;
}

SectionSettings UserDrawingSection(const Options& options, const Input& input);

// Draws a script file, or the scripts a section gives, into an SVG file.
int Preview(const Options& options, const Input& input) {
  if (options.Has("--script")) {
    const NativePath script = options.Path("--script");
    std::optional<std::string> bytes = ReadWholeFile(script);
    if (!bytes) throw Error("Cannot open file ", script);
    SvgPicture picture(ValueLimit(options));
    try {
      // The reader's message, ":LINE: what", follows the file's real name.
      ScriptReader reader(std::string(), picture);
      reader.Feed(*bytes);
      reader.Finish();
    } catch (const Error& e) {
      throw Error(std::string(), script, e.Message());
    }
    picture.WriteFile(PathText(script), options.Path("--svg"));
    return 0;
  }
  ScriptEnvironment env = LocalEnvironment(InitProgramInfo(ProgramPath()), input.file, options.Get("--section"));
  env.inputText = input.text;
  env.decimalSeparator = DecimalSeparator(options);
  const std::string kind = options.Get("--kind", "all");
  // The user's drawing under the grid, its left-out layers fainter.
  std::optional<Underlay> underlay;
  if (options.Has("--dxf")) {
    underlay = DrawingUnderlay(options.Path("--dxf"), UserDrawingSection(options, input).LayU);
  }
  TerminalProgress progress("drawing the preview");
  env.progress = progress.Report();
  // Each script drawn as it is built, never whole in memory.
  WriteSectionSvg(env, *PreviewKindNamed(kind), env.section + " (" + kind + ")", options.Path("--svg"),
                  ValueLimit(options), underlay ? &*underlay : nullptr);
  return 0;
}

// The environment of a drawing made from a section's scripts: nothing is
// written but the drawing.
ScriptEnvironment DrawingEnvironment(const Options& options, const Input& input) {
  ScriptEnvironment env;
  env.section = options.Get("--section");
  env.inputFile = input.file;
  env.inputText = input.text;
  env.decimalSeparator = DecimalSeparator(options);
  env.clock = LocalNow;
  env.dateTimeText = RegionalDateTimeText;
  env.userName = CurrentUserName;
  return env;
}

// The section's scripts as a DXF drawing.
int Dxf(const Options& options, const Input& input) {
  TerminalProgress progress("drawing the DXF");
  ScriptEnvironment env = DrawingEnvironment(options, input);
  env.progress = progress.Report();
  WriteSectionDxf(env, *PreviewKindNamed(options.Get("--kind", "all")), options.Path("--out"));
  return 0;
}

// The section as the commands on the user's drawing load it: as the save
// script does, with its size checks.
SectionSettings UserDrawingSection(const Options& options, const Input& input) {
  return LoadSectionSettings(input.Load(), options.Get("--section"), DecimalSeparator(options), CheckLabelSizes);
}

// With --dxf, each sheet's count of the drawing's counted entities.
SheetEntities SheetEntitiesOf(const Options& options, const Input& input) {
  if (!options.Has("--dxf")) return {};
  auto content = std::make_shared<fit::DrawingContent>(
      fit::ReadDrawingContent(options.Path("--dxf"), UserDrawingSection(options, input)));
  return [content](SheetCell cell) { return content->EntitiesIn(cell); };
}

// Writes the keys into the section's own lines of the input file, atomically.
void ApplyKeys(const Options& options, const Input& input,
               const std::vector<std::pair<std::string, std::string>>& keys) {
  // Until the user's own file exists the commands read a template or the
  // sample, neither of which is theirs to change.
  if (input.text || (!options.Has("--input") && !(input.file == DefaultInputFile()))) {
    throw Error(
        "--apply writes into the input file, and yours does not exist yet: give --input FILE, or save the "
        "window's input first");
  }
  const std::optional<std::string> bytes = ReadWholeFile(input.file);
  if (!bytes) throw Error("Cannot open file ", input.file);
  const std::string changed = WithSectionKeys(*bytes, options.Get("--section"), keys);
  if (changed != *bytes) WriteFileAtomically(input.file, changed);
  std::string names;
  for (const auto& key : keys) names += (names.empty() ? "" : ", ") + key.first;
  platform::WriteText(platform::StandardStream::kError, "tessarin-cli: " + names + " written into section '" +
                                                            Cp1252ToUtf8(options.Get("--section")) + "' of " +
                                                            ShownPath(input.shownName) + "\n");
}

// The grid fitted round the drawing's content.
int Fit(const Options& options, const Input& input) {
  const SectionSettings s = UserDrawingSection(options, input);
  const fit::DrawingContent content = fit::ReadDrawingContent(options.Path("--dxf"), s, false);
  const auto keys = fit::GridKeys(fit::FitGrid(content.extent, s), DecimalSeparator(options));
  std::string lines;
  for (const auto& [key, value] : keys) lines += key + "=" + value + "\n";
  PrintListing(lines);
  if (options.Has("--apply")) ApplyKeys(options, input, keys);
  return 0;
}

// The sheets of the grid as it stands that hold content.
int Sheets(const Options& options, const Input& input) {
  const SectionSettings s = UserDrawingSection(options, input);
  if (!fit::Grid::Of(s).HasCells()) {
    throw Error("section '" + options.Get("--section") + "' has no cells (Xd=" + std::to_string(s.Xd) +
                ", Yd=" + std::to_string(s.Yd) + ", Xn=" + std::to_string(s.Xn) + ", Yn=" + std::to_string(s.Yn) +
                "), so no sheet can hold content");
  }
  const fit::DrawingContent content = fit::ReadDrawingContent(options.Path("--dxf"), s);
  const fit::SelectionProposal proposal = fit::ProposeSelection(s, content.cells);
  if (!proposal.problem.empty()) throw Error("no NrUrval is proposed: " + proposal.problem);
  PrintListing("NrUrval=" + proposal.text + "\n");
  if (options.Has("--apply")) ApplyKeys(options, input, {{"NrUrval", proposal.text}});
  return 0;
}

// With --dxf, what the drawing says about the section's sheets.
std::vector<Finding> DrawingFindingsOf(const Options& options, const Input& input) {
  if (!options.Has("--dxf")) return {};
  // A section that does not load is the check's own finding; the drawing has
  // nothing to add to it.
  SectionSettings s;
  try {
    s = UserDrawingSection(options, input);
  } catch (const Error&) {
    return {};
  }
  const fit::DrawingContent content = fit::ReadDrawingContent(options.Path("--dxf"), s);
  std::string bytes;
  if (input.text) {
    bytes = *input.text;
  } else if (std::optional<std::string> read = ReadWholeFile(input.file)) {
    bytes = std::move(*read);
  }
  return DrawingFindings(bytes, options.Get("--section"), s, content);
}

// The sheets of the section's save script as a GeoJSON index.
int Index(const Options& options, const Input& input) {
  WriteSheetIndex(DrawingEnvironment(options, input), options.Get("--crs"), options.Path("--geojson"),
                  SheetEntitiesOf(options, input));
  return 0;
}

// The drawing register of the section's save script as CSV.
int Register(const Options& options, const Input& input) {
  WriteDrawingRegister(DrawingEnvironment(options, input), options.Path("--csv"), SheetEntitiesOf(options, input));
  return 0;
}

// A finding as a line: the input's real name, then ":LINE: ..." with what
// the input holds quoted.
std::string FindingText(const Input& input, const Finding& f) {
  return ShownPath(input.shownName) + ShownText(FindingLine({}, f)) + "\n";
}

// The folder the scripts are written to: --folder completed as the folder
// box completes its text when it loses the focus, else the current folder.
NativePath ScriptFolder(const Options& options) {
  if (!options.Has("--folder")) return NativePath();
  NativePath folder = options.Path("--folder");
  // An empty one would put the script in the root of the drive; "/" ends a
  // folder on Windows too.
  RequireScriptFolder(folder);
  if (!EndsWithDelimiter(folder.Spelling())) folder += kPathDelimiter;
  return folder;
}

// The check's findings about the input (about one section with --section).
std::vector<Finding> Findings(const Options& options, const Input& input) {
  CheckRequest request;
  request.inputFile = input.file;
  request.inputText = input.text;
  request.sectionGiven = options.Has("--section");
  request.section = options.Get("--section");
  request.decimalSeparator = DecimalSeparator(options);
  if (ScriptKindNamed(options.command)) request.scriptFolder = ScriptFolder(options);
  return CheckInput(request);
}

// The scripts a command makes, or reads back into what it writes.
ScriptKinds ScriptsMade(const Options& options) {
  const std::string& command = options.command;
  if (command == "index" || command == "register") return KindBit(ScriptKind::kSave);
  if (command == "preview" || command == "dxf") {
    switch (*PreviewKindNamed(options.Get("--kind", "all"))) {
      case PreviewKind::kGrid: return KindBit(ScriptKind::kGrid);
      case PreviewKind::kCross: return KindBit(ScriptKind::kCross);
      case PreviewKind::kSave: return KindBit(ScriptKind::kSave);
      case PreviewKind::kPlot: return KindBit(ScriptKind::kPlot);
      case PreviewKind::kAll: break;
    }
    return KindBit(ScriptKind::kGrid) | KindBit(ScriptKind::kCross) | KindBit(ScriptKind::kSave);
  }
  return KindBit(*ScriptKindNamed(command));
}

// A file is written with its section's warnings about the scripts it comes
// from said first (notes are harmless), or with --strict not at all.
void SayWarnings(const Options& options, const Input& input) {
  const ScriptKinds made = ScriptsMade(options);
  std::size_t warnings = 0;
  for (const Finding& f : Findings(options, input)) {
    if (f.severity != Severity::kWarning || (f.scripts & made) == 0) continue;
    ++warnings;
    platform::WriteText(platform::StandardStream::kError, FindingText(input, f));
  }
  if (warnings != 0 && options.Has("--strict")) {
    const bool script = ScriptKindNamed(options.command).has_value();
    throw Error(std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") + ", so with --strict " +
                (script ? "no script is written" : "nothing is written"));
  }
}

// A number as few digits as read back the same, always with ".".
std::string NumberText(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::string BoxText(const dxf_in::Box& b, const char* between) {
  if (b.Empty()) return std::string(between) + between + between;
  return NumberText(b.xmin) + between + NumberText(b.ymin) + between + NumberText(b.xmax) + between +
         NumberText(b.ymax);
}

// One line per model-space entity, as it is read.
class BoxLines : public dxf_in::EntitySink {
 public:
  void Take(const dxf_in::Entity& e) override {
    if (e.space != dxf_in::Space::kModel) return;
    line_.clear();
    line_.append(QuotedText(e.handle)).append("\t").append(QuotedText(e.type)).append("\t");
    line_.append(QuotedText(e.layer)).append("\t").append(BoxText(e.box, "\t")).append("\n");
    out_ += line_;
    if (out_.size() > (1u << 16)) Flush();
  }
  void Flush() {
    Print(out_);
    out_.clear();
  }

 private:
  std::string line_, out_;
};

int Drawing(const Options& options) {
  const NativePath file = options.Path("--dxf");
  dxf_in::ReadOptions read;
  if (options.Has("--layers")) read.layers = dxf_in::LayerPattern(options.Get("--layers"));
  if (options.Has("--boxes")) {
    BoxLines lines;
    dxf_in::ReadDrawing(file, &lines, read);
    lines.Flush();
    return 0;
  }
  const dxf_in::DrawingInfo info = dxf_in::ReadDrawing(file, nullptr, read);
  auto counts = [](const std::map<std::string, std::size_t>& m) {
    std::string out;
    for (const auto& [type, count] : m)
      out += (out.empty() ? "" : ", ") + QuotedText(type) + " " + std::to_string(count);
    return out;
  };
  std::string layers;
  for (const dxf_in::Layer& l : info.layers) {
    layers += (layers.empty() ? "" : ", ") + QuotedText(l.name);
    if (!l.on) layers += " (off)";
    if (l.frozen) layers += " (frozen)";
  }
  std::string text = "file: " + ShownPath(file) + "\n";
  text += "version: " + QuotedText(info.version) + "\n";
  text += "codepage: " + QuotedText(info.codepage) + "\n";
  text += "units: " + std::to_string(info.units) + "\n";
  text += "entities: " + std::to_string(info.modelEntities) + "\n";
  text += "types: " + counts(info.types) + "\n";
  text += "layers: " + layers + "\n";
  text += "skipped: " + counts(info.skipped) + "\n";
  text += "extents: " + (info.modelExtents.Empty() ? std::string("none") : BoxText(info.modelExtents, " ")) + "\n";
  Print(text);
  return 0;
}

int Run(const Options& options) {
  // The drawing command reads a DXF file, no input file.
  if (options.command == "drawing") return Drawing(options);
  // A mistyped option is a usage error, whether or not the input is there.
  if (options.Has("--decimal-separator")) DecimalSeparator(options);
  if (options.Has("--time")) ParseTime(options.Get("--time"));
  const bool usesInput = !(options.command == "preview" && options.Has("--script"));
  const Input input = usesInput ? InputOf(options) : Input{};
  // Nothing is built or listed from a file that is not there: a mistyped
  // path in a batch job fails instead of giving the defaults' zeros. A
  // device or pipe in its place (NUL, /dev/zero) is never read either.
  if (usesInput && !input.text && !platform::SystemFiles().MayReadFile(input.file.Spelling()))
    throw Error("Cannot open file ", input.file);
  if (options.command == "sections") {
    for (const std::string& name : input.Load().Sections()) PrintListing(name + "\n");
    return 0;
  }
  if (options.command == "show") {
    // An empty section name loads nothing: the untouched record is listed.
    // The listing holds the completed label texts: one of gigabytes is a
    // typo, refused before it is made.
    SectionSettings settings;
    const std::string section = options.Get("--section");
    if (!section.empty())
      settings = LoadSectionSettings(input.Load(), section, DecimalSeparator(options), CheckLabelSizes);
    PrintListing(SettingsListing(settings));
    return 0;
  }
  // Made of defaults alone, a script or drawing of a mistyped section is
  // never what was meant.
  if (options.Has("--section")) RequireSection(input.Load(), options.Get("--section"), input.shownName);

  // The drawing's own commands propose keys; they make no script.
  if (options.command == "fit") return Fit(options, input);
  if (options.command == "sheets") return Sheets(options, input);
  if (options.command == "check") {
    std::vector<Finding> findings = Findings(options, input);
    // The drawing's findings among the others, in line order.
    const std::vector<Finding> drawing = DrawingFindingsOf(options, input);
    if (!drawing.empty()) {
      findings.insert(findings.end(), drawing.begin(), drawing.end());
      std::stable_sort(findings.begin(), findings.end(),
                       [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }
    for (const Finding& f : findings) Print(FindingText(input, f));
    return AnyWarning(findings) ? 1 : 0;  // notes alone leave the status 0
  }
  if (options.Has("--section")) SayWarnings(options, input);
  if (options.command == "preview") return Preview(options, input);
  if (options.command == "dxf") return Dxf(options, input);
  if (options.command == "index") return Index(options, input);
  if (options.command == "register") return Register(options, input);

  ScriptEnvironment env = LocalEnvironment(InitProgramInfo(ProgramPath()), input.file, options.Get("--section"));
  env.inputText = input.text;
  if (options.Has("--folder")) env.folder = ScriptFolder(options);
  env.decimalSeparator = DecimalSeparator(options);
  if (options.Has("--time")) {
    DateTime fixed = ParseTime(options.Get("--time"));
    env.clock = [fixed] { return fixed; };
  }
  if (options.Has("--user")) {
    std::string user = options.Get("--user");
    env.userName = [user] { return user; };
  }

  SectionSettings settings;
  std::optional<Script> script;
  {
    TerminalProgress progress("making the " + options.command + " script");
    env.progress = progress.Report();
    // Nothing is shown: the script goes to its file while it is built.
    script = MakeScript(*ScriptKindNamed(options.command), settings, env, FileLines{});
    if (!script) return 0;  // nothing to write (no cross spacing)
    OutputScript(*script, nullptr);
  }
  Print(ShownPath(script->fileName) + "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The output is the same bytes on every system.
  platform::UseBinaryStandardStreams();
  int status = 1;
  Guarded(
      [&] {
        const std::vector<std::string> args = platform::Arguments(argc, argv);
        if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h" || args[1] == "help")) {
          Print(Usage());
          status = 0;
          return;
        }
        if (args.size() >= 2 && args[1] == "--version") {
          Print(std::string("tessarin-cli (") + TESSARIN_PRODUCT_NAME + ") " + TESSARIN_FILE_VERSION + "\n");
          status = 0;
          return;
        }
        try {
          status = Run(ParseArguments(args));
        } catch (const UsageError& e) {
          // The error and where to read more: the whole usage text would
          // scroll the one useful line away.
          platform::WriteText(platform::StandardStream::kError,
                              "tessarin-cli: " + QuotedText(e.message) + "\nsee tessarin-cli --help\n");
          status = 2;
        }
      },
      [&](const Error& e) {
        // The whole message, a NUL byte from a setting included.
        platform::WriteText(platform::StandardStream::kError, e.Shown() + "\n");
        status = 1;
      });
  return status;
}
