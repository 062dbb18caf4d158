// The cells that hold content in real drawings, against those found from
// ezdxf's flattened primitives by an independent computation
// (content_cells.py): every cell the content certainly enters is found, and
// none it does not come near.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "fit/content_cells.h"

namespace tessarin::fit {
namespace {

using Cells = std::set<std::pair<int, int>>;

// What the script leaves out too: texts (their boxes depend on fonts) and
// what has no finite outline or no outline of its own.
class WithoutTexts : public dxf_in::EntitySink {
 public:
  // Keeps only a reference, so the sink behind the filter must outlive it.
  explicit WithoutTexts(dxf_in::EntitySink& to) : to_(to) {}
  // Drops whole entities by type, then the text pieces of those that remain, such as a text among
  // a block's lines. An entity left with no pieces is still passed on.
  void Take(const dxf_in::Entity& e) override {
    static const std::set<std::string_view> kLeftOut = {
        "TEXT",    "MTEXT",       "ATTRIB",  "ATTDEF", "XLINE",    "RAY",        "MESH",
        "IMAGE",   "PDFUNDERLAY", "3DSOLID", "REGION", "BODY",     "ACAD_TABLE", "MULTILEADER",
        "MLEADER", "TOLERANCE",   "SHAPE",   "MLINE",  "VIEWPORT", "OLE2FRAME",  "ACAD_PROXY_ENTITY"};
    if (kLeftOut.count(e.type)) return;
    kept_.clear();
    for (const dxf_in::Piece& p : e.pieces) {
      if (p.kind != dxf_in::PieceKind::kText) kept_.push_back(p);
    }
    // Only the pieces are replaced in the copy. Its box remains that of the whole entity, dropped
    // texts included.
    dxf_in::Entity copy = e;
    copy.pieces = kept_;
    to_.Take(copy);
  }

 private:
  dxf_in::EntitySink& to_;
  std::vector<dxf_in::Piece> kept_;
};

#ifndef _WIN32
struct Reference {
  int status = 0;  // the script's: 3 when ezdxf is missing
  Grid grid;
  // Every sure cell must be found and every found cell must be possible; a cell that is only
  // possible may go either way. The script has to list a sure cell as possible too, since reading
  // puts it in one set only.
  Cells sure, possible;
};

Reference FromEzdxf(const std::string& file, int n) {
  const std::string command =
      "/usr/bin/python3 '" TESSARIN_FIT_TESTS "/content_cells.py' '" + file + "' " + std::to_string(n) + " 2>/dev/null";
  Reference ref;
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot be opened is reported like a missing ezdxf, so the test is skipped, not
  // failed.
  if (!pipe) {
    ref.status = 3;
    return ref;
  }
  std::string out;
  char buf[4096];
  // Reads to the end before pclose waits, so the script cannot block on a full pipe.
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
  const int raw = pclose(pipe);
  // A script ended by a signal has no exit code; -1 makes the test fail.
  ref.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream lines(out);
  std::string word;
  // "grid" is followed by six numbers, any other word by a column and a row.
  while (lines >> word) {
    if (word == "grid") {
      lines >> ref.grid.xo >> ref.grid.yo >> ref.grid.xd >> ref.grid.yd >> ref.grid.xn >> ref.grid.yn;
    } else {
      int c = 0, r = 0;
      lines >> c >> r;
      (word == "sure" ? ref.sure : ref.possible).insert({c, r});
    }
  }
  return ref;
}

#endif

class CorpusContent : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusContent, CellsAgreeWithEzdxf) {
#ifdef _WIN32
  GTEST_SKIP() << "ezdxf runs on the build machine only";
#else
  const std::string file = std::string(TESSARIN_CORPUS "/") + GetParam();
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not here";
  const Reference ref = FromEzdxf(file, 17);
  if (ref.status == 3) GTEST_SKIP() << "no ezdxf for /usr/bin/python3";
  ASSERT_EQ(ref.status, 0) << "content_cells.py failed on " << file;
  // Without sure cells the first loop below would check nothing and pass.
  ASSERT_FALSE(ref.sure.empty());

  // Uses the script's own grid, so that cell numbers mean the same on both sides.
  ContentCollector collector(ref.grid);
  WithoutTexts filter(collector);
  dxf_in::ReadOptions options;
  options.pieces = true;
  const dxf_in::DrawingInfo info = dxf_in::ReadDrawing(NativePath(file), &filter, options);
  Cells found;
  // The layers are known only once the drawing has been read. The loop refers to a member of the
  // temporary result, which keeps that result alive until the loop ends.
  for (const CellContent& c : collector.Result(info.layers, {}).cells) found.insert({c.cell.column, c.cell.row});

  for (const auto& cell : ref.sure) {
    EXPECT_TRUE(found.count(cell)) << "content in cell " << cell.first << "," << cell.second << " not found";
  }
  for (const auto& cell : found) {
    EXPECT_TRUE(ref.possible.count(cell)) << "cell " << cell.first << "," << cell.second << " holds nothing";
  }
#endif
}

// Paths are relative to TESSARIN_CORPUS; each drawing that is absent is skipped by itself.
INSTANTIATE_TEST_SUITE_P(
    Drawings, CorpusContent,
    ::testing::Values("ezdxf/examples/addons/drawing/data/usa.dxf", "ezdxf/examples/edgeminer/1_polylines.dxf",
                      "ezdxf/examples/edgeminer/4_world.dxf", "ezdxf/examples/edgeminer/5_us_states.dxf",
                      "ezdxf/integration_tests/data/POLI-ALL210_12.DXF", "ezdxf/examples_dxf/3dface.dxf",
                      "ezdxf/examples_dxf/wipeout_door.dxf", "acadsharp/samples/sample_AC1018_ascii.dxf",
                      "acadsharp/samples/sample_AC1032_ascii.dxf"));

}  // namespace
}  // namespace tessarin::fit
