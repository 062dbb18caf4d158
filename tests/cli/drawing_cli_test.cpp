// tessarin-cli drawing: what a DXF drawing holds, as users and tests read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/temp_folder.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::RunCli;

// A drawing of R2000 in code page 1252: two layers (one off), a line, a
// circle, an insertion of a block with an attribute, and an XLINE.
const char kDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\n0\n62\n7\n70\n0\n0\nLAYER\n2\nV\xC4GG\n62\n1\n70\n0\n0\nLAYER\n2\nHIDDEN\n62\n-3\n70\n0\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n2A\n8\nV\xC4GG\n10\n0.1\n20\n0\n11\n10\n21\n5\n"
    "0\nCIRCLE\n5\n2B\n8\nHIDDEN\n10\n100\n20\n100\n40\n1\n"
    "0\nINSERT\n5\n2C\n8\n0\n66\n1\n2\nB\n10\n20\n20\n-1\n41\n2\n42\n2\n"
    "0\nATTRIB\n5\n2D\n8\n0\n10\n20\n20\n3\n40\n0.5\n1\nX\n2\nTAG\n70\n0\n0\nSEQEND\n5\n2E\n"
    "0\nXLINE\n5\n2F\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
    "0\nENDSEC\n0\nEOF\n";

// Each test gets a folder of its own, which serves both for the drawings it writes and for the
// command's run.
class DrawingCli : public ::testing::Test {
 protected:
  // Writes the bytes as they are and returns the path for --dxf. A test that needs two drawings at
  // once gives them different names.
  std::string Dxf(const std::string& bytes, const std::string& name = "plan.dxf") { return work_.Write(name, bytes); }
  tessarin::testing::TempFolder work_;
};

// Only what stands directly in the ENTITIES section counts: the block's own line and the attribute
// are not among the four. The circle is counted although its layer is off, but stays out of the
// extents. The layer name, byte C4 in code page 1252, is printed as UTF-8.
TEST_F(DrawingCli, PrintsWhatTheDrawingHolds) {
  const std::string file = Dxf(kDrawing);
  CliRun run = RunCli({"drawing", "--dxf", file}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "file: " + file +
                         "\n"
                         "version: AC1015\n"
                         "codepage: ANSI_1252\n"
                         "units: 6\n"
                         "entities: 4\n"
                         "types: CIRCLE 1, INSERT 1, LINE 1, XLINE 1\n"
                         "layers: 0, V\xC3\x84GG, HIDDEN (off)\n"
                         "skipped: XLINE 1\n"
                         // The circle is on a layer that is off; the insertion reaches
                         // 22,1 and its attribute 20.4,3.5.
                         "extents: 0.1 -1 22 5\n");
}

// With --boxes the list takes the place of the summary. Here the circle on the layer that is off
// keeps its box, 100 less and plus its radius of 1. The insertion's box joins the block's line at
// scale 2, from 20,-1 to 22,1, with the attribute, whose height of 0.5 above 3 gives the 3.5. The
// XLINE has no end, so its four fields stay empty but their tabs remain.
TEST_F(DrawingCli, BoxesArePrintedOnePerEntity) {
  const std::string file = Dxf(kDrawing);
  CliRun run = RunCli({"drawing", "--dxf", file, "--boxes"}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "2A\tLINE\tV\xC3\x84GG\t0.1\t0\t10\t5\n"
            "2B\tCIRCLE\tHIDDEN\t99\t99\t101\t101\n"
            "2C\tINSERT\t0\t20\t-1\t22\t3.5\n"
            "2F\tXLINE\t0\t\t\t\t\n");
}

TEST_F(DrawingCli, LayersSelectWhatTheExtentsHold) {
  const std::string file = Dxf(kDrawing);
  struct Case {
    const char* pattern;
    const char* extents;
  };
  // "~" turns a pattern round: all but V* leaves the insertion, while the circle stays out because
  // its layer is off. Naming HIDDEN outright does not bring it back either. The backquote takes
  // the star literally, so the last pattern matches no layer here.
  for (const Case& c : {Case{"V*", "extents: 0.1 0 10 5\n"}, Case{"~V*", "extents: 20 -1 22 3.5\n"},
                        Case{"HIDDEN", "extents: none\n"}, Case{"v`*", "extents: none\n"}}) {
    CliRun run = RunCli({"drawing", "--dxf", file, "--layers", c.pattern}, work_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.extents), std::string::npos) << c.pattern << "\n" << run.out;
  }
}

// Status 2 is for a command line that is wrong, 1 for a file that cannot be used. The second and
// third cases pass the DWG file and still get the message about the option, so the options are
// judged before the drawing is refused.
TEST_F(DrawingCli, BadFilesAndUsageAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // The length is given because the literal holds zero bytes, at the first of which a plain C
  // string would end. It must match the bytes listed.
  const std::string dwg =
      Dxf(std::string("AC1032\0\0\0\0\0\x01\x0f\x02\x1f\x90\x80", 17) + std::string(100, '\x05'), "plan.dwg");
  const std::string cut = Dxf(std::string(kDrawing).substr(0, 500), "cut.dxf");
  const std::vector<Case> cases = {
      {{"drawing"}, 2, "drawing needs --dxf FILE"},
      {{"drawing", "--dxf", dwg, "--section", "x"}, 2, "unknown option '--section' for drawing"},
      {{"drawing", "--dxf", dwg, "--boxes=1"}, 2, "option --boxes takes no value"},
      {{"drawing", "--dxf", dwg},
       1,
       "The file " + dwg +
           " is a DWG drawing, which Tessarin does not read: AutoCAD's DXFOUT command, or Save As with a DXF file "
           "type, makes a DXF file of it that Tessarin reads.\n"},
      {{"drawing", "--dxf", cut},
       1,
       "The DXF file " + cut + " ends after the group code on line 143: it is cut short.\n"},
      {{"drawing", "--dxf", work_.File("none.dxf")},
       1,
       "The DXF file " + work_.File("none.dxf") + " does not exist.\n"},
  };
  for (const Case& c : cases) {
    CliRun run = RunCli(c.args, work_);
    EXPECT_EQ(run.status, c.status) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // A refused run leaves stdout empty, so a script reading it never takes half a summary for a
    // result.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace
