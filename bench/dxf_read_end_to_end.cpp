// Whole-process figures for reading the user's drawing: tessarin-cli drawing
// --dxf on a large drawing, against cp of the same bytes (the smallest process
// that reads them all), GDAL's ogrinfo -al -so and ezdxf (reading the file and
// taking the extents of its model space), all on the same file and taken in
// turns. Wall time (median) and peak memory of each, from wait4.
//
// The drawing is made here, in FOLDER, by the corpus's tile.py from a real
// drawing with many kinds of entity, and removed at the end. Then the memory
// against the size of model space: the same drawing tiled to a tenth of the
// size and, with --large, its model space written ten times over (ten times
// the bytes, the same blocks); the peak should stay where it is. With
// --wine, the Windows build beside the others; with --binary, the drawing
// saved as binary DXF by ezdxf, read against cp of its bytes.
//
// Usage: dxf_read_end_to_end PATH-TO-tessarin-cli [FOLDER] [--megabytes N]
//          [--runs N] [--peer-runs N] [--large] [--binary] [--no-peers] [--wine PATH-TO-tessarin-cli.exe]
// (default FOLDER /tmp/tessarin-dxf-read, 80 MB, 5 runs of ours and cp, 1 of each peer)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tiled_drawing.h"

namespace {

using namespace tessarin::bench;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The line of tessarin-cli drawing's output that starts with key.
std::string Field(const std::string& text, const std::string& key) {
  const auto at = text.find("\n" + key);
  const auto from = at == std::string::npos ? (text.rfind(key, 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (from == std::string::npos) return "?";
  return text.substr(from, text.find('\n', from) - from);
}

// ezdxf as a peer: the file read and its model space's extents taken.
const char* kEzdxf =
    "import sys, ezdxf\nfrom ezdxf import bbox\n"
    "doc = ezdxf.readfile(sys.argv[1])\nprint(bbox.extents(doc.modelspace()))\n";

// Where each section's tags lie in an ASCII DXF file: from the tag after
// its name to its ENDSEC. Read line by line, so this program stays small: a
// child's peak counts the pages of the process it was forked from.
struct Span {
  std::uintmax_t begin = 0, end = 0;
};

std::map<std::string, Span> Sections(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::map<std::string, Span> sections;
  std::string code, value, open;
  std::uintmax_t at = 0;
  bool sectionStart = false;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    const std::uintmax_t pair = at;
    at += code.size() + value.size() + 2;
    const std::string c = trim(code), v = trim(value);
    if (sectionStart && c == "2") {
      open = v;
      sections[open].begin = at;
    } else if (!open.empty() && c == "0" && v == "ENDSEC") {
      sections[open].end = pair;
      open.clear();
    }
    sectionStart = c == "0" && v == "SECTION";
  }
  return sections;
}

// The drawing saved as binary DXF by ezdxf. ezdxf 0.18 keeps binary data
// read from an ASCII file as hex text, which its binary writer takes for
// bytes and fails on; it is made bytes first.
const char* kEzdxfBinary =
    "import sys, ezdxf\nfrom ezdxf.lldxf import tagwriter\n"
    "chunks = tagwriter.BinaryTagWriter._write_binary_chunks\n"
    "def write(self, code, data):\n"
    "    chunks(self, code, bytes.fromhex(data) if isinstance(data, str) else data)\n"
    "tagwriter.BinaryTagWriter._write_binary_chunks = write\n"
    "ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2], fmt='bin')\n";

// The drawing with its model space ten times over: the tags of its ENTITIES
// section written ten times. The handles repeat, which the reader does not
// look at; the blocks stay as they are. Copied in pieces.
bool RepeatModelSpace(const std::string& from, const std::string& to, int times) {
  const Span entities = Sections(from)["ENTITIES"];
  const std::uintmax_t body = entities.begin, end = entities.end;
  std::ifstream in(from, std::ios::binary);
  if (end == 0) return false;
  in.clear();
  std::ofstream out(to, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  auto copy = [&](std::uintmax_t begin, std::uintmax_t stop) {
    in.seekg(static_cast<std::streamoff>(begin));
    for (std::uintmax_t left = stop - begin; left > 0 && in;) {
      const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, buffer.size()));
      in.read(buffer.data(), n);
      out.write(buffer.data(), in.gcount());
      left -= static_cast<std::uintmax_t>(in.gcount());
    }
  };
  copy(0, body);
  for (int k = 0; k < times; ++k) copy(body, end);
  copy(end, fs::file_size(from));
  return static_cast<bool>(out);
}

struct Side {
  const char* name;
  std::vector<std::string> args;
  int runs;
  std::vector<double> seconds, cpu;
  long peakKb = 0;
  bool ofTheDrawing = true;  // reads the drawing (MB/s), not a file of its own
};

void Line(const Side& s, double cpMedian, double megabytes) {
  const double median = Median(s.seconds);
  char rate[32] = "";
  if (s.ofTheDrawing) std::snprintf(rate, sizeof rate, "%.0f MB/s", megabytes / median);
  std::printf("  %-22s %8.2f s (cpu %6.2f s, %zu run%s) %11s  %6.1f x cp  peak %8.1f MB\n", s.name, median,
              Median(s.cpu), s.seconds.size(), s.seconds.size() == 1 ? "" : "s", rate, median / cpMedian,
              static_cast<double>(s.peakKb) / 1024);
}

// Every side on the same file, in turns: each round runs each side that still
// has runs to make, cp between any two, so all meet the machine in the same state.
void Compare(const std::string& file, const std::string& folder, std::vector<Side>& sides) {
  const std::string copy = folder + "/copy.dxf";
  Side cp{"cp", {"/bin/cp", file, copy}, 0, {}, {}, 0};
  Must(cp.args);  // the file in the page cache for all
  int rounds = 0;
  for (const auto& s : sides) rounds = std::max(rounds, s.runs);
  for (int round = 0; round < rounds; ++round) {
    for (auto& s : sides) {
      if (round >= s.runs) continue;
      fs::remove(copy);
      Run c = Must(cp.args);
      cp.seconds.push_back(c.seconds);
      cp.cpu.push_back(c.cpuSeconds);
      cp.peakKb = std::max(cp.peakKb, c.peakKb);
      Run r = Must(s.args);
      s.seconds.push_back(r.seconds);
      s.cpu.push_back(r.cpuSeconds);
      s.peakKb = std::max(s.peakKb, r.peakKb);
    }
  }
  fs::remove(copy);
  const double cpMedian = Median(cp.seconds);
  const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
  std::printf("%s, %.1f MB:\n", fs::path(file).filename().c_str(), megabytes);
  Line(cp, cpMedian, megabytes);
  for (const auto& s : sides) Line(s, cpMedian, megabytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: %s PATH-TO-tessarin-cli [FOLDER] [--megabytes N] [--runs N] [--peer-runs N] [--large] [--binary] "
        "[--no-peers] [--wine PATH-TO-tessarin-cli.exe]\n",
        argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, into a log too
  const std::string cli = argv[1];
  std::string folder = "/tmp/tessarin-dxf-read", wineCli;
  double megabytes = 80;
  int runs = 5, peerRuns = 1;
  bool large = false, peers = true, binary = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--megabytes" && hasValue) {
      megabytes = std::atof(argv[++i]);
    } else if (a == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--peer-runs" && hasValue) {
      peerRuns = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--wine" && hasValue) {
      wineCli = argv[++i];
    } else if (a == "--large") {
      large = true;
    } else if (a == "--binary") {
      binary = true;
    } else if (a == "--no-peers") {
      peers = false;
    } else if (a.rfind("--", 0) != 0) {
      folder = a;
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  fs::create_directories(folder);
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);

  const std::string drawing = folder + "/drawing.dxf";
  MakeDrawing(folder, drawing, megabytes);
  const std::string said = folder + "/said.txt";
  Must({cli, "drawing", "--dxf", drawing}, said.c_str());
  const std::string text = Slurp(said);
  std::printf("tessarin-cli drawing: %s; %s\n", Field(text, "entities:").c_str(), Field(text, "extents:").c_str());

  // A drawing of nothing: the command line's own start and memory.
  const std::string empty = folder + "/empty.dxf";
  std::ofstream(empty, std::ios::binary) << "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
  std::vector<Side> sides = {{"tessarin-cli drawing", {cli, "drawing", "--dxf", drawing}, runs, {}, {}, 0}};
  if (peers) {
    sides.push_back({"ogrinfo -al -so", {"ogrinfo", "-ro", "-al", "-so", drawing}, peerRuns, {}, {}, 0});
    sides.push_back({"ezdxf + bbox.extents", {kPython, "-c", kEzdxf, drawing}, peerRuns, {}, {}, 0});
  }
  if (!wineCli.empty()) {
    // The Windows build under wine, the drawing by its Z: name. A wineserver
    // kept running for the whole comparison, so that no run pays for its
    // start; and wine's own cost apart: the same program on a drawing of
    // nothing.
    if (std::getenv("WINEDEBUG") == nullptr) setenv("WINEDEBUG", "-all", 1);
    const std::string windowsName = "Z:" + fs::absolute(drawing).string();
    // The first start makes the prefix when there is none; its wineserver
    // is let go before the one kept running starts.
    Must({"wine", wineCli, "drawing", "--dxf", "Z:" + fs::absolute(empty).string()});
    Must({"wineserver", "-w"});
    Must({"wineserver", "-p"});
    Must({"wine", wineCli, "drawing", "--dxf", windowsName}, said.c_str());
    std::printf("under wine: %s; %s\n", Field(Slurp(said), "entities:").c_str(),
                Field(Slurp(said), "extents:").c_str());
    Side nothing{"wine, empty drawing",
                 {"wine", wineCli, "drawing", "--dxf", "Z:" + fs::absolute(empty).string()},
                 runs,
                 {},
                 {},
                 0};
    nothing.ofTheDrawing = false;
    sides.push_back(nothing);
    sides.push_back({"wine tessarin-cli.exe", {"wine", wineCli, "drawing", "--dxf", windowsName}, runs, {}, {}, 0});
  }
  Compare(drawing, folder, sides);

  // The peak against the size of model space: a tenth, the same, ten times.
  std::printf("peak memory against model space:\n");
  auto peakOf = [&](const std::string& file) {
    long kb = 0;
    for (int run = 0; run < 3; ++run) kb = std::max(kb, Must({cli, "drawing", "--dxf", file}, said.c_str()).peakKb);
    auto sections = Sections(file);
    auto sectionMb = [&](const char* name) {
      return static_cast<double>(sections[name].end - sections[name].begin) / 1e6;
    };
    std::printf("  %-22s %8.1f MB file (blocks %.1f MB, entities %.1f MB)  peak %7.1f MB  %s\n",
                fs::path(file).filename().c_str(), static_cast<double>(fs::file_size(file)) / 1e6, sectionMb("BLOCKS"),
                sectionMb("ENTITIES"), static_cast<double>(kb) / 1024, Field(Slurp(said), "entities:").c_str());
  };
  peakOf(empty);
  const std::string tenth = folder + "/tenth.dxf";
  MakeDrawing(folder, tenth, megabytes / 10);
  peakOf(tenth);
  fs::remove(tenth);
  peakOf(drawing);
  if (large) {
    const std::string tenfold = folder + "/tenfold.dxf";
    if (!RepeatModelSpace(drawing, tenfold, 10)) {
      std::fprintf(stderr, "no ENTITIES section in %s\n", drawing.c_str());
      return 1;
    }
    peakOf(tenfold);
    fs::remove(tenfold);
  }
  if (binary) {
    // The same drawing as binary DXF, written by ezdxf; ogrinfo reads none
    // before GDAL 3.12, so ours against cp alone.
    const std::string bin = folder + "/binary.dxf";
    Must({kPython, "-c", kEzdxfBinary, drawing, bin});
    Must({cli, "drawing", "--dxf", bin}, said.c_str());
    std::printf("binary: %s; %s\n", Field(Slurp(said), "entities:").c_str(), Field(Slurp(said), "extents:").c_str());
    std::vector<Side> binarySides = {{"tessarin-cli drawing", {cli, "drawing", "--dxf", bin}, runs, {}, {}, 0}};
    Compare(bin, folder, binarySides);
    fs::remove(bin);
  }
  fs::remove(drawing);
  fs::remove(said);
  fs::remove(folder + "/empty.dxf");
  if (!wineCli.empty()) Start({"wineserver", "-k"});
  return 0;
}
