#pragma once
// A large drawing for the reader's benchmarks, made from a real one of the
// corpus by its tile.py (which needs python3-ezdxf), and the whole processes
// the benchmarks start.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessarin::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// One whole process, its output to /dev/null unless out names a file; its
// peak resident size from wait4. A child's peak counts the pages of the
// process it was forked from, so a caller that wants the children's own
// figures stays small.
inline Run Start(const std::vector<std::string>& args, const char* out = "/dev/null") {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int sink = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(sink, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

inline Run Must(const std::vector<std::string>& args, const char* out = "/dev/null") {
  Run run = Start(args, out);
  if (!run.ok) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    std::fprintf(stderr, "failed: %s\n", line.c_str());
    std::exit(1);
  }
  return run;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const char* kPython = "/usr/bin/python3";

// The corpus of real drawings with tile.py: TESSARIN_DXF_CORPUS, or the
// folder the build was told of.
inline std::string Corpus() {
  const char* own = std::getenv("TESSARIN_DXF_CORPUS");
  return own != nullptr && *own != '\0' ? own : TESSARIN_DXF_CORPUS;
}
inline std::string TileScript() { return Corpus() + "/tile.py"; }
// A real drawing with 29 kinds of entity in model space, most of its bytes
// in blocks and objects.
inline std::string TileSource() { return Corpus() + "/acadsharp/samples/sample_AC1032_ascii.dxf"; }

// tile.py takes a size and makes size / size-of-source tiles; the source's
// model space is a small part of its bytes, so the size to ask for is worked
// out from what one tile and eleven tiles come to.
inline void MakeDrawing(const std::string& folder, const std::string& out, double megabytes) {
  const double source = static_cast<double>(fs::file_size(TileSource())) / 1e6;
  const std::string one = folder + "/one-tile.dxf", eleven = folder + "/eleven-tiles.dxf";
  Must({kPython, TileScript(), TileSource(), one, std::to_string(source)});
  Must({kPython, TileScript(), TileSource(), eleven, std::to_string(11 * source)});
  const double base = static_cast<double>(fs::file_size(one)) / 1e6;
  const double perTile = (static_cast<double>(fs::file_size(eleven)) / 1e6 - base) / 10;
  fs::remove(one);
  fs::remove(eleven);
  const double tiles = std::max(1.0, std::round(1 + (megabytes - base) / perTile));
  const auto start = Clock::now();
  Must({kPython, TileScript(), TileSource(), out, std::to_string(tiles * source)});
  std::printf(
      "made %s: %.1f MB in %.0f s (%.0f tiles of %s)\n", out.c_str(), static_cast<double>(fs::file_size(out)) / 1e6,
      std::chrono::duration<double>(Clock::now() - start).count(), tiles, fs::path(TileSource()).filename().c_str());
}

}  // namespace tessarin::bench
