// Scripts read back into drawings: the sample section's four scripts, the
// reading of each command's inputs, and the errors that name the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/script_reader.h"
#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "fixtures/xml_check.h"
#include "formats/section_preview.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

using testing::TestEnvironment;

// The sample section's script of that kind, as a button would build it.
Script SampleScript(PreviewKind kind) {
  ScriptEnvironment env = TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200");
  SectionSettings settings;
  switch (kind) {
    case PreviewKind::kGrid: return *MakeScript(ScriptKind::kGrid, settings, env);
    case PreviewKind::kCross: return *MakeScript(ScriptKind::kCross, settings, env);
    default: return *MakeScript(kind == PreviewKind::kPlot ? ScriptKind::kPlot : ScriptKind::kSave, settings, env);
  }
}

// Lines of the script that begin with the command word, in any case.
std::size_t CountCommand(const Script& script, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < script.lines.Count(); ++i) {
    std::string_view line = script.lines.Line(i);
    if (line.size() > word.size() && line[word.size()] == ' ' &&
        std::equal(word.begin(), word.end(), line.begin(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
      ++n;
    }
  }
  return n;
}

struct KindCase {
  PreviewKind kind;
  std::size_t lines, texts, insertions, sheets;
};

TEST(ScriptReader, DrawsEachSampleScriptAsItsCommandsSay) {
  // 18 grid lines; 63 + 63 centre names, 142 line labels, 252 corner names,
  // 32 headings; 1,890 crosses and 1,134 border blocks; six sheets with a
  // key-plan mark and a stamp each.
  const KindCase cases[] = {{PreviewKind::kGrid, 18, 552, 0, 0},
                            {PreviewKind::kCross, 0, 0, 3024, 0},
                            {PreviewKind::kSave, 0, 0, 12, 6},
                            {PreviewKind::kPlot, 0, 0, 12, 6}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Script script = SampleScript(c.kind);
    Drawing d;
    ReadScript(script.lines.Bytes(), script.fileName, d);
    EXPECT_EQ(d.lines.size(), CountCommand(script, "line"));
    EXPECT_EQ(d.texts.size(), CountCommand(script, "-text"));
    EXPECT_EQ(d.insertions.size(), CountCommand(script, "-insert"));
    EXPECT_EQ(d.lines.size(), c.lines);
    EXPECT_EQ(d.texts.size(), c.texts);
    EXPECT_EQ(d.insertions.size(), c.insertions);
    EXPECT_EQ(d.sheets.size(), c.sheets);
    if (c.kind == PreviewKind::kCross) {
      EXPECT_EQ(d.attributes.size(), 2 * d.insertions.size());
      EXPECT_EQ(d.blocks, (std::vector<std::string>{"KK", "KKLB", "KKLT", "KKRB", "KKRT"}));
    }
  }
}

TEST(ScriptReader, KeepsWhatEachCommandGives) {
  Drawing d;
  ReadScript(SampleScript(PreviewKind::kGrid).lines.Bytes(), "grid.scr", d);
  ASSERT_EQ(d.layers[d.lines[0].layer], "AFR03");
  EXPECT_EQ(d.lines[0].from.x, 1650);
  EXPECT_EQ(d.lines[0].from.y, 2550);
  EXPECT_EQ(d.lines[0].to.y, 3450);
  // "-text J BC 1650,2600 0.7 90 KONNEKTIONSLINJE 1650": the text runs to the line's end.
  auto label =
      std::find_if(d.texts.begin(), d.texts.end(), [&](const DrawText& t) { return d.layers[t.layer] == "AFR05T-K"; });
  ASSERT_NE(label, d.texts.end());
  EXPECT_EQ(d.Text(label->text), "KONNEKTIONSLINJE 1650");
  EXPECT_EQ(label->at.x, 1650);
  EXPECT_EQ(label->at.y, 2600);
  EXPECT_DOUBLE_EQ(label->height, 0.7);
  EXPECT_EQ(label->rotation, 90);
  EXPECT_EQ(label->horizontal, HorizontalAlign::kCenter);
  EXPECT_EQ(label->vertical, VerticalAlign::kBottom);

  Drawing cross;
  ReadScript(SampleScript(PreviewKind::kCross).lines.Bytes(), "cross.scr", cross);
  const DrawInsertion& first = cross.insertions[0];
  EXPECT_EQ(cross.blocks[first.block], "KK");
  EXPECT_EQ(cross.layers[first.layer], "AFR11");
  EXPECT_EQ(first.at.x, 1660);
  ASSERT_EQ(first.attributeCount, 2u);
  EXPECT_EQ(cross.Text(cross.attributes[first.firstAttribute]), "Y=2560");
  EXPECT_EQ(cross.Text(cross.attributes[first.firstAttribute + 1]), "X=1660");
  EXPECT_EQ(cross.blocks[cross.insertions[1].block], "KKLB");
  EXPECT_EQ(cross.layers[cross.insertions[1].layer], "0");

  Drawing plot;
  ReadScript(SampleScript(PreviewKind::kPlot).lines.Bytes(), "plot.scr", plot);
  std::vector<std::string> names;
  for (const DrawSheet& s : plot.sheets) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"R36", "R35", "R34", "R46", "R45", "R44"}));
  const DrawSheet& r36 = plot.sheets[0];
  EXPECT_EQ(r36.centre.x, 1950);
  EXPECT_EQ(r36.centre.y, 2900);
  EXPECT_EQ(r36.drawingName, "R0-11-R36(A3)");
  EXPECT_TRUE(r36.plotted);
  ASSERT_GE(r36.keyPlanMark, 0);
  const DrawInsertion& mark = plot.insertions[static_cast<std::size_t>(r36.keyPlanMark)];
  EXPECT_TRUE(mark.paperSpace);
  EXPECT_EQ(mark.at.x, 195);
  EXPECT_EQ(mark.at.y, 290);
  // A script alone does not say how large its sheets are: the section's plan does.
  EXPECT_FALSE(r36.outlined);
}

TEST(ScriptReader, EmptyInputsTakeTheirDefaultsAndLineEndsMayDiffer) {
  Drawing d;
  // An empty rotation (two spaces) is an Enter: 0. LF and lone CR end lines too.
  ReadScript(
      "-layer M A \n-text J MC 1710,2600 5  R19\r-insert KK\n1,2   0 Y=2\nX=1\n-layer M  \nline 0,0 1,1 2,0 \n"
      "-LAYER s a \n-INSERT kk 3,4\n",
      "hand.scr", d);
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0].rotation, 0);
  EXPECT_EQ(d.Text(d.texts[0].text), "R19");
  // Names are one name in any case: "a" is layer "A", "kk" block "KK".
  ASSERT_EQ(d.insertions.size(), 2u);
  EXPECT_EQ(d.layers, (std::vector<std::string>{"0", "A"}));
  EXPECT_EQ(d.insertions[1].block, d.insertions[0].block);
  EXPECT_EQ(d.insertions[1].at.y, 4);
  EXPECT_EQ(d.insertions[0].xScale, 1);
  EXPECT_EQ(d.insertions[0].yScale, 1);
  EXPECT_EQ(d.insertions[0].attributeCount, 2u);
  // "-layer M " with no name keeps the layer; a line through three points is two.
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.layers[d.lines[1].layer], "A");
}

TEST(ScriptReader, WhatItCannotDrawIsAnErrorNamingTheLine) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"; Koordinatkryss\r\n-layer M 0 \r\ncircle 1,1 5\r\n", "my.scr:3: unknown command 'circle'"},
      {"-text J MC 1,1 abc 0 R1\r\n", "my.scr:1: the text height 'abc' is not a number"},
      {"line 1650,2550\r\n", "my.scr:1: line needs two points"},
      {"line 1650;2550 1,1\r\n", "my.scr:1: a point '1650;2550' is not a point x,y"},
      {"-text J XX 1,1 1 0 A\r\n", "my.scr:1: text justification 'XX' is not drawn"},
      {"-layer F A\r\n", "my.scr:1: -layer option 'F' is not drawn (only M and S are)"},
      {"-insert KK\r\n", "my.scr:1: -insert needs an insertion point"},
      {"line 0,0 inf,1\r\n", "my.scr:1: a point 'inf' is not a number"},
  };
  for (const auto& c : cases) {
    Drawing d;
    try {
      ReadScript(c.script, "my.scr", d);
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The script handed over in pieces of `size` bytes, as a generator hands it
// over while it builds: each piece's bytes are gone once it is read.
Drawing ReadInPieces(std::string_view script, std::size_t size) {
  Drawing d;
  DrawingKeeper keeper(d);
  ScriptReader reader("my.scr", keeper);
  for (std::size_t at = 0; at < script.size(); at += size) {
    std::string_view piece = script.substr(at, size);
    std::vector<char> bytes(piece.begin(), piece.end());
    reader.Feed(std::string_view(bytes.data(), bytes.size()));
    std::fill(bytes.begin(), bytes.end(), '#');
  }
  reader.Finish();
  return d;
}

TEST(ScriptReader, ReadsTheSameWhereverThePiecesEnd) {
  // Line ends of every kind (CR LF split between pieces, LF, lone CR), an
  // insertion whose values run on over the following lines, a last line
  // without a line end.
  const std::string hand =
      "; RUTA: R1\r\n-pan 5,5 \r\n-layer M A \n-text J MC 1710,2600 5  R19\r-insert KK\r\n1,2 1 1 0 Y=2\r\nX=1\r\n"
      "third\r\n\r\nPSPACE\r\n-insert KM 3,4 2 2 0 R1\r\nline 0,0 1,1 2,0 \r\n-plot\r\n\r\n\r\nyes\r\n"
      "-LAYER s a \n-INSERT kk 3,4";
  const std::string plot(SampleScript(PreviewKind::kPlot).lines.Bytes());
  for (const std::string& script : {hand, plot}) {
    const std::string whole = SvgText(ReadInPieces(script, script.size()), "t");
    for (std::size_t size : {1, 2, 3, 7, 64}) {
      SCOPED_TRACE(size);
      Drawing d = ReadInPieces(script, size);
      EXPECT_EQ(SvgText(d, "t"), whole);
    }
  }
  Drawing d = ReadInPieces(hand, 1);
  ASSERT_EQ(d.insertions.size(), 3u);
  EXPECT_EQ(d.insertions[0].attributeCount, 3u);
  EXPECT_EQ(d.Text(d.attributes[2]), "third");
  EXPECT_EQ(d.lines.size(), 2u);
  ASSERT_EQ(d.sheets.size(), 1u);
  EXPECT_TRUE(d.sheets[0].plotted);
  EXPECT_EQ(d.sheets[0].keyPlanMark, 1);
  EXPECT_EQ(d.insertions[2].at.y, 4);
}

// Everything the reader gave, as text: the drawing, or the error.
std::string ReadAndDescribe(std::string_view script, bool shortCuts) {
  Drawing d;
  DrawingKeeper keeper(d);
  ScriptReader reader("my.scr", keeper);
  if (!shortCuts) reader.ReadWithoutShortCuts();
  try {
    reader.Feed(script);
    reader.Finish();
  } catch (const Error& e) {
    return e.what();
  }
  std::string s;
  auto number = [&s](double v) {
    char text[32];
    std::snprintf(text, sizeof text, " %.17g", v);
    s += text;
  };
  for (const std::string& name : d.layers) s += "layer " + name + "\n";
  for (const std::string& name : d.blocks) s += "block " + name + "\n";
  for (const DrawInsertion& i : d.insertions) {
    s += "insert " + std::to_string(i.block) + " on " + std::to_string(i.layer);
    for (double v : {i.at.x, i.at.y, i.xScale, i.yScale, i.rotation}) number(v);
    for (std::uint32_t a = 0; a < i.attributeCount; ++a)
      s += " [" + std::string(d.Text(d.attributes[i.firstAttribute + a])) + "]";
    s += "\n";
  }
  for (const DrawLine& l : d.lines) {
    s += "line on " + std::to_string(l.layer);
    for (double v : {l.from.x, l.from.y, l.to.x, l.to.y}) number(v);
    s += "\n";
  }
  return s;
}

TEST(ScriptReader, TheShortCutsForCrossesReadAsTheGeneralWayDoes) {
  // Each a cross as this program writes it, or a near miss of that form.
  const char* const scripts[] = {
      "-layer M AFR11 \r\n-insert KK\r\n1660,2560 1 1 0 Y=2560\r\nX=1660\r\n-layer M 0 \r\n-insert KKLB\r\n"
      "1660,2560 1 1 0 Y=2560\r\nX=1660\r\n-layer M AFR11 \r\n-insert KK\r\n-5,-0 1 1 0 Y\r\nX\r\n",
      // The insertion's data: other numbers, forms and ends.
      "-insert KK\n1660,2560 1 1 0\n", "-insert KK\n1660,2560 1 1 0 \nX\n", "-insert KK\n1660,2560 1 1 0  Y\n",
      "-insert KK\n1660,2560 1 1 05 Y\n", "-insert KK\n1660,2560 1 1 0x Y\n", "-insert KK\n1660,2560 1 1 0\tY\n",
      "-insert KK\n1660,2560 2 -3 45 Y\n", "-insert KK\n1660,2560 1 1\n", "-insert KK\n1660,2560  1 0 Y\n",
      "-insert KK\n1660,2560 1  0 Y\n", "-insert KK\n1660,2560 1 1  Y\n", "-insert KK\n1660,2560,7 1 1 0 Y\n",
      "-insert KK\n1660.5,2560 1 1 0 Y\n", "-insert KK\n+1660,2560 1 1 0 Y\n", "-insert KK\n1660,2560.25 1 1 0 Y\n",
      "-insert KK\n1e3,2560 1 1 0 Y\n", "-insert KK\n123456789012345,-12345678901234 1 1 0 Y\n",
      "-insert KK\n1234567890123456,-123456789012345 1 1 0 Y\n", "-insert KK\n12345678901234567890123,1 1 1 0 Y\n",
      "-insert KK\n1660,2560 1 1 -0 Y\n", "-insert KK\n-,2560 1 1 0 Y\n", "-insert KK\n,2560 1 1 0 Y\n",
      "-insert KK\n1660, 1 1 0 Y\n", "-insert KK\n1660 1 1 0 Y\n", "-insert KK\n1660,2560 1 1 0 Y\n",
      "-insert KK\n--1,2 1 1 0 Y\n", "-insert KK\n1,2 1 1 1e400 Y\n", "-insert KK 1,2 1 1 0 Y\n",
      // The layer: other spellings and what follows the name.
      "-layer M AFR11\n-insert KK 1,2\n", "-layer M  AFR11\n-insert KK 1,2\n", "-layer M A B\n-insert KK 1,2\n",
      "-layer M afr11 \n-layer M AFR11 \n-insert KK 1,2\n", "-LAYER M AFR11\n-insert KK 1,2\n",
      "-layer m A\n-insert KK 1,2\n", "-layer M \n-insert KK 1,2\n",
      // The line after a value: commands, and values that only begin like one.
      "-insert KK\n1,2 1 1 0 Y\n-layer\n", "-insert KK\n1,2 1 1 0 Y\n-layer \n", "-insert KK\n1,2 1 1 0 Y\n-layerx\n",
      "-insert KK\n1,2 1 1 0 Y\n-insertion\n", "-insert KK\n1,2 1 1 0 Y\n-insert  KK 3,4\n",
      "-insert KK\n1,2 1 1 0 Y\n-INSERT KK 3,4\n", "-insert KK\n1,2 1 1 0 Y\n-layer S A\nline 0,0 1,1\n",
      "-insert KK\n1,2 1 1 0 Y\nLines\n-Insert KK 3,4\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    EXPECT_EQ(ReadAndDescribe(script, true), ReadAndDescribe(script, false));
  }
  // The first one as it should read, to show the check reads something.
  EXPECT_NE(ReadAndDescribe(scripts[0], false).find("insert 0 on 1 1660 2560 1 1 0 [Y=2560] [X=1660]\n"),
            std::string::npos);
}

TEST(SvgWriter, TheSectionDrawnWhileItsScriptsAreBuiltIsThePictureOfItsDrawing) {
  // The command line's picture (each script read while it is built, no
  // drawing kept) against the picture of the drawing the window keeps.
  ScriptEnvironment env = TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200");
  testing::TempFolder folder;
  for (PreviewKind kind : {PreviewKind::kAll, PreviewKind::kPlot}) {
    const std::string out = folder.Path() + "/p.svg";
    WriteSectionSvg(env, kind, "R-Test-1:200", out);
    EXPECT_EQ(testing::ReadBytes(out), SvgText(PreviewSection(env, kind), "R-Test-1:200"));
  }
}

TEST(SvgWriter, ThePictureIsWellFormedWithAGroupPerLayerAndSharedSymbols) {
  ScriptEnvironment env = TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200");
  Drawing d = PreviewSection(env, PreviewKind::kAll);
  // A layer name that XML must escape, and text outside ASCII.
  d.texts.push_back({{0, 0},
                     1,
                     0,
                     HorizontalAlign::kLeft,
                     VerticalAlign::kBaseline,
                     d.Layer("A&<\"B"),
                     d.Keep("K\xE4llare <1> & \x01")});
  // A cross at twice the size, turned, whose values stand on their own.
  DrawInsertion big;
  big.at = {1700, 2600};
  big.xScale = big.yScale = 2;
  big.rotation = 30;
  big.firstAttribute = static_cast<std::uint32_t>(d.attributes.size());
  big.attributeCount = 2;
  d.attributes.push_back(d.Keep("Y=2600"));
  d.attributes.push_back(d.Keep("X=1700 & <"));
  d.insertions.push_back(big);
  std::string svg = SvgText(d, "R-Test-1:200 & all");
  EXPECT_EQ(testing::XmlProblem(svg), "");
  std::string broken = svg;
  broken.erase(broken.rfind("</g>"), 4);
  EXPECT_NE(testing::XmlProblem(broken), "") << "the check itself";
  EXPECT_NE(svg.find("K\xC3\xA4llare &lt;1&gt; &amp; \xEF\xBF\xBD"), std::string::npos);
  for (const char* layer : {"AFR03", "AFR05T-C", "AFR05T-B", "AFR05T-K", "AFR05T-H", "AFR05T-R", "AFR11", "0"}) {
    EXPECT_NE(svg.find(std::string("<g id=\"layer-") + layer + "\" inkscape:groupmode=\"layer\" inkscape:label=\"" +
                       layer + "\""),
              std::string::npos)
        << layer;
  }
  EXPECT_NE(svg.find("inkscape:label=\"A&amp;&lt;&quot;B\""), std::string::npos);
  // One symbol per block, one use per insertion; y up in the drawing's own numbers.
  auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<symbol "), d.blocks.size());
  // The sheet script's key-plan marks and stamps stand in paper space, in a box of their own.
  const std::size_t paper = static_cast<std::size_t>(
      std::count_if(d.insertions.begin(), d.insertions.end(), [](const DrawInsertion& i) { return i.paperSpace; }));
  EXPECT_EQ(paper, 12u);
  // Insertions at scale 1 are marks on polylines; the one scaled and turned is a <use>.
  EXPECT_EQ(count("<use "), 1u);
  EXPECT_NE(svg.find("<g id=\"paper-space\">"), std::string::npos);
  EXPECT_NE(svg.find("<g transform=\"scale(1 -1)\">"), std::string::npos);
  EXPECT_NE(svg.find("M1650 2550L1650 3450 "), std::string::npos);
  EXPECT_NE(svg.find("points=\"1660,2560 "), std::string::npos);
  EXPECT_NE(svg.find("<use href=\"#b0\" transform=\"translate(1700 2600) rotate(30) scale(2 2)\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find(">X=1700 &amp; &lt;</text>"), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"legend\""), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"sheets\""), std::string::npos);
}

TEST(SvgWriter, ADrawingBeyondTheRangeOfNumbersIsAnErrorAndLeavesTheOldFile) {
  Drawing d;
  ReadScript("line -1e308,0 1e308,0 \r\n", "far.scr", d);
  testing::TempFolder folder;
  const std::string out = folder.Write("far.svg", "old picture");
  EXPECT_THROW(WriteSvgFile(d, "far", out), Error);
  EXPECT_EQ(testing::ReadBytes(out), "old picture");
}

}  // namespace
}  // namespace tessarin
