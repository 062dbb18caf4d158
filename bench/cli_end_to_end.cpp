// Whole-process figures for tessarin-cli: the cross script of a 100 x 100 grid
// and the grid script of a 300 x 300 grid, each built and written by the
// command line, against writing the same bytes to the same folder with one
// plain write and against cp of the same bytes (a whole process that only
// copies); and tessarin-cli sections on a one-section file against cp of a
// small file: the start-up cost of the command line next to the smallest
// process that touches a file; tessarin-cli preview --kind cross against
// tessarin-cli cross on the 100 x 100 grid, and tessarin-cli dxf --kind cross
// against it likewise, and each against cp of its own bytes. Medians of 7
// (drawings), 5 (scripts) or 9 (sections) runs
// of each, taken in turns; peak memory of the command line from getrusage;
// tessarin-cli check on the sample input and on the 100 x 100 grid with
// crosses (median of 9 each), with a look that it wrote no file, in its
// folder or in the temporary folder.
// Usage: cli_end_to_end PATH-TO-tessarin-cli [FOLDER]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the command line once; returns seconds and sets its peak resident size in KB.
double RunCliNow(const std::vector<std::string>& args, long& peakKb) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double took = Seconds(start);
  // check ends with 1 when it has warnings to give.
  const int allowed = args.size() > 1 && args[1] == "check" ? 1 : 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > allowed) {
    std::fprintf(stderr, "tessarin-cli failed\n");
    std::exit(1);
  }
  peakKb = usage.ru_maxrss;
  return took;
}

// A child's peak size counts the pages of the process it was forked from
// (the high-water mark survives exec), and this program holds the script
// for the plain write. So the runs are started by a small launcher forked
// before anything large is held: requests go down one pipe, results come
// back up another.
struct Launcher {
  int request = -1, reply = -1;
};

Launcher StartLauncher() {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  if (fork() == 0) {
    close(down[1]);
    close(up[0]);
    for (;;) {
      std::uint32_t size = 0;
      if (read(down[0], &size, sizeof size) != sizeof size) _exit(0);
      std::string packed(size, '\0');
      for (std::size_t got = 0; got < size;) {
        ssize_t n = read(down[0], packed.data() + got, size - got);
        if (n <= 0) _exit(1);
        got += static_cast<std::size_t>(n);
      }
      std::vector<std::string> args;
      for (std::size_t begin = 0, end; begin < packed.size(); begin = end + 1) {
        end = packed.find('\0', begin);
        args.push_back(packed.substr(begin, end - begin));
      }
      struct {
        double seconds;
        long peakKb;
      } result{};
      result.seconds = RunCliNow(args, result.peakKb);
      if (write(up[1], &result, sizeof result) != sizeof result) _exit(1);
    }
  }
  close(down[0]);
  close(up[1]);
  return {down[1], up[0]};
}

Launcher launcher;

double RunCli(const std::vector<std::string>& args, long& peakKb) {
  std::string packed;
  for (const auto& a : args) packed.append(a).push_back('\0');
  std::uint32_t size = static_cast<std::uint32_t>(packed.size());
  struct {
    double seconds;
    long peakKb;
  } result{};
  if (write(launcher.request, &size, sizeof size) != sizeof size ||
      write(launcher.request, packed.data(), packed.size()) != static_cast<ssize_t>(packed.size()) ||
      read(launcher.reply, &result, sizeof result) != sizeof result) {
    std::fprintf(stderr, "launcher failed\n");
    std::exit(1);
  }
  peakKb = result.peakKb;
  return result.seconds;
}

double PlainWrite(const std::string& path, const std::string& bytes) {
  auto start = Clock::now();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0) {
    std::perror("plain write");
    std::exit(1);
  }
  return Seconds(start);
}

void Measure(const std::string& cli, const std::string& folder, const char* command, const char* label,
             const std::string& ini) {
  std::string input = folder + "/e2e.ini";
  std::ofstream(input) << ini;
  std::vector<std::string> args = {cli,      command,    "--input", input,    "--section",
                                   "Big",    "--folder", folder,    "--time", "2024-03-05 14:07:09",
                                   "--user", "bench"};
  auto removeScripts = [&] {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".scr") fs::remove(entry.path());
    }
  };
  // A first run gives the bytes for the plain write (and warms both sides
  // alike); then the two alternate, so both meet the machine in the same state.
  removeScripts();
  long peakKb = 0;
  RunCli(args, peakKb);
  std::string script;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".scr") {
      std::ifstream in(entry.path(), std::ios::binary);
      script.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  std::vector<double> cliTimes, plainTimes, cpTimes;
  const std::string plain = folder + "/plain.scr";
  const std::string source = folder + "/source.bytes";
  std::ofstream(source, std::ios::binary) << script;
  for (int run = 0; run < 5; ++run) {
    removeScripts();
    long kb = 0;
    cliTimes.push_back(RunCli(args, kb));
    peakKb = std::max(peakKb, kb);
    removeScripts();
    plainTimes.push_back(PlainWrite(plain, script));
    removeScripts();
    cpTimes.push_back(RunCli({"/bin/cp", source, folder + "/copy.scr"}, kb));
  }
  fs::remove(source);
  // The baseline: the command line on a one-cell grid.
  std::string small = folder + "/small.ini";
  std::ofstream(small) << "[Big]\nXd=120\nYd=100\nXs=20\nYs=20\nXn=1\nYn=1\n";
  std::vector<std::string> baseArgs = args;
  baseArgs[3] = small;
  long baseKb = 0;
  RunCli(baseArgs, baseKb);

  double cliMedian = Median(cliTimes), plainMedian = Median(plainTimes), cpMedian = Median(cpTimes);
  std::printf("%-26s %9zu bytes  cli %7.1f ms  plain write %6.1f ms  ratio %4.2f (target <= 3)\n", label, script.size(),
              cliMedian * 1000, plainMedian * 1000, cliMedian / plainMedian);
  std::printf("%-26s cp of the same bytes %6.1f ms  ratio %4.2f (aim <= 1.5)\n", "", cpMedian * 1000,
              cliMedian / cpMedian);
  std::printf("%-26s peak %ld KB, baseline %ld KB: (peak - baseline) / script = %.2f (target <= 2)\n", "", peakKb,
              baseKb, (peakKb - baseKb) * 1024.0 / static_cast<double>(script.size()));
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".scr") fs::remove(entry.path());
  }
}

// tessarin-cli sections on a one-section file against cp of that file.
void MeasureStartUp(const std::string& cli, const std::string& folder) {
  const std::string input = folder + "/one.ini";
  std::ofstream(input) << "[Big]\nXd=120\nYd=100\nXn=1\nYn=1\n";
  std::vector<double> cliTimes, cpTimes;
  long kb = 0;
  RunCli({cli, "sections", "--input", input}, kb);
  for (int run = 0; run < 9; ++run) {
    cliTimes.push_back(RunCli({cli, "sections", "--input", input}, kb));
    cpTimes.push_back(RunCli({"/bin/cp", input, folder + "/copy.ini"}, kb));
  }
  double cliMedian = Median(cliTimes), cpMedian = Median(cpTimes);
  std::printf("%-26s cli %7.2f ms  cp of the file %6.2f ms  ratio %4.2f (aim <= 2)\n", "sections, one section",
              cliMedian * 1000, cpMedian * 1000, cliMedian / cpMedian);
  fs::remove(input);
  fs::remove(folder + "/copy.ini");
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// tessarin-cli check as a whole process: it builds nothing and writes
// nothing, temporary files included (TMPDIR is a folder of its own here).
void MeasureCheck(const std::string& cli, const std::string& folder, const std::string& temporary, const char* label,
                  const std::string& ini, const char* section) {
  const std::string input = folder + "/check.ini";
  std::ofstream(input, std::ios::binary) << ini;
  const auto before = Entries(folder), temporaryBefore = Entries(temporary);
  std::vector<std::string> args = {cli, "check", "--input", input, "--decimal-separator", "."};
  if (section != nullptr) args.insert(args.end(), {"--section", section});
  long kb = 0, cpKb = 0;
  RunCli(args, kb);
  std::vector<double> times, cpTimes;
  const std::string copy = folder + "/check-copy.ini";
  for (int run = 0; run < 9; ++run) {
    times.push_back(RunCli(args, kb));
    // The smallest process that touches the file, in turns, as the machine's load of the moment.
    cpTimes.push_back(RunCli({"/bin/cp", input, copy}, cpKb));
    fs::remove(copy);
  }
  const bool wroteNothing = Entries(folder) == before && Entries(temporary) == temporaryBefore;
  std::printf("%-26s check %6.2f ms (min %.2f, max %.2f), cp of the file %6.2f ms, peak %ld KB, %s\n", label,
              Median(times) * 1000, *std::min_element(times.begin(), times.end()) * 1000,
              *std::max_element(times.begin(), times.end()) * 1000, Median(cpTimes) * 1000, kb,
              wroteNothing ? "no file written" : "FILES WRITTEN");
  fs::remove(input);
}

// A drawing of the cross script (tessarin-cli preview --kind cross, tessarin-cli
// dxf --kind cross) against tessarin-cli cross on the same section, in turns:
// the drawing against writing the script it reads.
void MeasureDrawing(const std::string& cli, const std::string& folder, const std::string& ini, const char* command,
                    const char* outOption, const char* extension) {
  const std::string input = folder + "/preview.ini";
  std::ofstream(input) << ini;
  const std::string out = folder + "/drawing" + extension;
  const std::vector<std::string> cross = {cli,      "cross",    "--input", input,    "--section",
                                          "Big",    "--folder", folder,    "--time", "2024-03-05 14:07:09",
                                          "--user", "bench"};
  const std::vector<std::string> drawing = {cli,   command,  "--input", input,     "--section",
                                            "Big", "--kind", "cross",   outOption, out};
  auto removeOutput = [&] {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".scr" || entry.path().extension() == extension) fs::remove(entry.path());
    }
  };
  long kb = 0, drawingKb = 0;
  RunCli(cross, kb);
  RunCli(drawing, kb);
  // And cp of the drawing's own bytes, in the same turns: a process that
  // writes those bytes and does nothing else.
  // Named without the drawing's extension, which removeOutput clears away.
  const std::string kept = folder + "/kept-bytes", copy = folder + "/copy-bytes";
  fs::copy_file(out, kept, fs::copy_options::overwrite_existing);
  std::vector<double> crossTimes, drawingTimes, cpTimes;
  for (int run = 0; run < 7; ++run) {
    removeOutput();
    crossTimes.push_back(RunCli(cross, kb));
    removeOutput();
    drawingTimes.push_back(RunCli(drawing, kb));
    drawingKb = std::max(drawingKb, kb);
    fs::remove(copy);
    long cpKb = 0;
    cpTimes.push_back(RunCli({"/bin/cp", kept, copy}, cpKb));
    fs::remove(copy);
  }
  const auto bytes = fs::file_size(out);
  removeOutput();
  fs::remove(kept);
  fs::remove(input);
  const double crossMedian = Median(crossTimes), drawingMedian = Median(drawingTimes), cpMedian = Median(cpTimes);
  std::printf("%-26s %9ju bytes  %s %7.1f ms  cross %6.1f ms  ratio %4.2f (target <= 3), peak %ld KB\n",
              (std::string(command) + " --kind cross").c_str(), static_cast<std::uintmax_t>(bytes), command,
              drawingMedian * 1000, crossMedian * 1000, drawingMedian / crossMedian, drawingKb);
  std::printf("%-26s %9s        cp of its bytes %7.1f ms  ratio %4.2f (DXF: target <= 2)\n", "", "", cpMedian * 1000,
              drawingMedian / cpMedian);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-TO-tessarin-cli [FOLDER]\n", argv[0]);
    return 2;
  }
  std::string folder = argc > 2 ? argv[2] : "/tmp/tessarin-e2e";
  fs::create_directories(folder);
  // The runs' temporary folder, looked into by the check's figures.
  const std::string temporary = folder + "/tmp";
  fs::create_directories(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);
  launcher = StartLauncher();
  const char* layers =
      "LayL=AFR03\nLayC=AFR05T-C\nLayB=AFR05T-B\nLayK=AFR05T-K\nLayH=AFR05T-H\nLayR=AFR05T-R\n"
      "LayS=AFR11\nPrefixK=KONNEKTIONSLINJE\nTextB=35\nTextC=5\nTextH=0.5\nTextK=0.7\nTextR=24\n";
  std::string cross = std::string("[Big]\nXo=1650\nYo=2550\nXd=120\nYd=100\nXs=20\nYs=20\nXn=100\nYn=100\n") + layers;
  std::string grid = std::string("[Big]\nXo=1650\nYo=2550\nXd=120\nYd=100\nXs=20\nYs=20\nXn=300\nYn=300\n") + layers;
  MeasureStartUp(argv[1], folder);
  Measure(argv[1], folder, "cross", "cross 100 x 100", cross);
  Measure(argv[1], folder, "grid", "grid 300 x 300", grid);
  MeasureDrawing(argv[1], folder, cross, "preview", "--svg", ".svg");
  MeasureDrawing(argv[1], folder, cross, "dxf", "--out", ".dxf");
  std::ifstream sampleFile(TESSARIN_SAMPLE_INPUT, std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(sampleFile)), std::istreambuf_iterator<char>());
  MeasureCheck(argv[1], folder, temporary, "check, sample input", sample, nullptr);
  MeasureCheck(argv[1], folder, temporary, "check, cross 100 x 100", cross, nullptr);
  MeasureCheck(argv[1], folder, temporary, "check --section, 100 x 100", cross, "Big");
  return 0;
}
