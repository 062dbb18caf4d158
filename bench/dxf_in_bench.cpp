// Whole-process figures for reading the user's drawing: tessarin-cli drawing
// on a large DXF file (made by the corpus's tile.py, about 80 MB unless told
// otherwise) against cp of its bytes, GDAL's ogrinfo -al -so and ezdxf's
// reading with its extents, all on the same file, in turns (medians of 5;
// ezdxf once, it takes long); then the peak memory of tessarin-cli on that
// file and on one whose model space is ten times as long (the first file's
// ENTITIES section repeated ten times), which should be the same.
// Usage: dxf_in_bench PATH-TO-tessarin-cli [MEGABYTES] [FOLDER]
//   (default 80 MB in /tmp/tessarin-dxf-bench; the files are made there
//   once and kept for the next run)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
  double seconds = 0;
  long peakKb = 0;
};

// Runs a program (output to /dev/null); its wall time and peak resident size.
Run RunNow(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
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
  Run run{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), WEXITSTATUS(status));
    std::exit(1);
  }
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The drawing with its ENTITIES section's entities written ten times.
void TenFold(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t section = all.find("\nENTITIES\n");
  const std::size_t begin = all.find("\n  0\n", section) + 1;
  const std::size_t end = all.find("  0\nENDSEC", begin);
  if (section == std::string::npos || end == std::string::npos) {
    std::fprintf(stderr, "no ENTITIES section in %s\n", from.c_str());
    std::exit(1);
  }
  std::ofstream out(to, std::ios::binary);
  out.write(all.data(), static_cast<std::streamsize>(begin));
  for (int i = 0; i < 10; ++i) out.write(all.data() + begin, static_cast<std::streamsize>(end - begin));
  out.write(all.data() + end, static_cast<std::streamsize>(all.size() - end));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dxf_in_bench PATH-TO-tessarin-cli [MEGABYTES] [FOLDER]\n");
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string megabytes = argc > 2 ? argv[2] : "80";
  const fs::path folder = argc > 3 ? argv[3] : "/tmp/tessarin-dxf-bench";
  fs::create_directories(folder);
  const std::string big = (folder / ("tiled-" + megabytes + ".dxf")).string();
  const std::string ten = (folder / ("tiled-" + megabytes + "-x10.dxf")).string();
  const std::string copy = (folder / "copy.dxf").string();
  if (!fs::exists(big)) {
    // tile.py counts tiles by the source's whole size, of which model space
    // is a part: asked again for as much more as the first file fell short.
    RunNow({"/usr/bin/python3", TESSARIN_TILE_PY, TESSARIN_TILE_SOURCE, big, megabytes});
    const double want = std::stod(megabytes) * 1e6, got = static_cast<double>(fs::file_size(big));
    if (got < 0.8 * want) {
      RunNow({"/usr/bin/python3", TESSARIN_TILE_PY, TESSARIN_TILE_SOURCE, big,
              std::to_string(std::stod(megabytes) * want / got)});
    }
  }
  if (!fs::exists(ten)) TenFold(big, ten);
  const double mb = static_cast<double>(fs::file_size(big)) / 1e6;
  const bool haveOgr = std::system("command -v ogrinfo >/dev/null 2>&1") == 0;

  RunNow({"cat", big});  // in the page cache for everyone
  std::vector<double> cp, ours, ogr;
  for (int i = 0; i < 5; ++i) {
    cp.push_back(RunNow({"cp", big, copy}).seconds);
    fs::remove(copy);
    ours.push_back(RunNow({cli, "drawing", "--dxf", big}).seconds);
    if (haveOgr) ogr.push_back(RunNow({"ogrinfo", "-ro", "-al", "-so", big}).seconds);
  }
  const Run ezdxf = RunNow({"/usr/bin/python3", "-c",
                            "import sys, ezdxf\nfrom ezdxf import bbox\ndoc = ezdxf.readfile(sys.argv[1])\n"
                            "print(bbox.extents(doc.modelspace(), fast=True))",
                            big});
  const Run mem = RunNow({cli, "drawing", "--dxf", big});
  const Run memTen = RunNow({cli, "drawing", "--dxf", ten});
  const double mbTen = static_cast<double>(fs::file_size(ten)) / 1e6;

  std::printf("file %s: %.1f MB\n", big.c_str(), mb);
  std::printf("cp                          %8.3f s  %7.0f MB/s\n", Median(cp), mb / Median(cp));
  std::printf("tessarin-cli drawing        %8.3f s  %7.0f MB/s  %5.1f x cp\n", Median(ours), mb / Median(ours),
              Median(ours) / Median(cp));
  if (haveOgr) {
    std::printf("ogrinfo -al -so             %8.3f s  %7.0f MB/s  %5.1f x cp\n", Median(ogr), mb / Median(ogr),
                Median(ogr) / Median(cp));
  }
  std::printf("ezdxf readfile + extents    %8.3f s  %7.0f MB/s  %5.1f x cp, %ld MB\n", ezdxf.seconds,
              mb / ezdxf.seconds, ezdxf.seconds / Median(cp), ezdxf.peakKb / 1024);
  std::printf(
      "peak memory of tessarin-cli drawing: %.1f MB on %.0f MB, %.1f MB on %.0f MB (ten times the model space)\n",
      mem.peakKb / 1024.0, mb, memTen.peakKb / 1024.0, mbTen);
  return 0;
}
