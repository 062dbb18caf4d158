// Typing in the input pane is never lost without a word: the question at
// close, a file another program changed meanwhile, and a file that could not
// be read at start.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>

#include <QTest>

#include "fixtures/sample_input.h"
#include "window/pane_text.h"
#include "window_fixture.h"

namespace tessarin::testing {
namespace {

using UnsavedInputTest = WindowTest;

TEST_F(UnsavedInputTest, ClosingWithUnsavedTypingAsksWhetherToSave) {
  struct Case {
    const char* answer;
    bool closes;
    std::optional<std::string> saved;
  };
  const Case cases[] = {
      {"Yes", true, "[Typed]\r\n"},
      {"No", true, std::nullopt},
      {"Cancel", false, std::nullopt},
      {"", false, std::nullopt},  // the box closed without an answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    questions.clear();
    Open();
    Pane("Mindata")->selectAll();
    Type("[Typed]\n");
    answers = {QString::fromLatin1(c.answer)};
    EXPECT_EQ(window->close(), c.closes);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QString::fromStdString("Save changes to " + InputFile() + "?"));
    EXPECT_EQ(InputFileBytes(), c.saved);
    EXPECT_EQ(window->isVisible(), !c.closes);
    window.reset();
    std::remove(InputFile().c_str());
  }

  // Nothing typed since the start or the last save: no question, no write.
  questions.clear();
  Open();
  EXPECT_TRUE(window->close());
  Open();
  Tab();
  ASSERT_TRUE(InputFileBytes());
  WriteInputFile("elsewhere\r\n");
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(InputFileBytes(), std::string("elsewhere\r\n"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(UnsavedInputTest, AFileChangedByAnotherProgramIsNotWrittenOverUnasked) {
  WriteInputFile("[Mine]\r\n");
  Open();

  // Not edited here: leaving the pane loads the other program's text.
  WriteInputFile("[Theirs]\r\nXn=2\r\n");
  Tab();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(TextOf(Pane("Mindata")), QStringLiteral("[Theirs]\nXn=2\n"));
  EXPECT_EQ(InputFileBytes(), std::string("[Theirs]\r\nXn=2\r\n"));

  // Edited too: the user chooses.
  struct Case {
    const char* answer;
    const char* typed;
    std::string theirs;
    QString pane;
    std::string file;
  };
  const Case cases[] = {
      {"Keep my text", "[A]\n", "[B]\r\n", QStringLiteral("[A]\n"), "[A]\r\n"},
      {"Load the file", "[C]\n", "[D]\r\n", QStringLiteral("[D]\n"), "[D]\r\n"},
      {"", "[E]\n", "[F]\r\n", QStringLiteral("[E]\n"), "[F]\r\n"},  // no answer: both stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    questions.clear();
    QTest::mouseClick(Pane("Mindata"), Qt::LeftButton);
    Pane("Mindata")->selectAll();
    Type(QString::fromLatin1(c.typed));
    WriteInputFile(c.theirs);
    answers = {QString::fromLatin1(c.answer)};
    Tab();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              QString::fromStdString("The file " + InputFile() +
                                     " was changed by another program since it was loaded or saved here."));
    EXPECT_EQ(TextOf(Pane("Mindata")), c.pane);
    EXPECT_EQ(InputFileBytes(), c.file);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(UnsavedInputTest, AnUnreadableInputFileMakesThePaneReadOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "a pipe in the input file's place is POSIX's";
#else
  const std::string path = InputFile();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Open();
  ASSERT_EQ(errors.size(), 1u);
  QPlainTextEdit* pane = Pane("Mindata");
  EXPECT_TRUE(pane->isReadOnly());
  EXPECT_EQ(pane->placeholderText(), FromCp1252("The input file could not be read: " + path));
  Type("[New]\n");
  EXPECT_TRUE(TextOf(pane).isEmpty()) << "no typing is taken that could not be saved";
  Tab();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(questions.empty());
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(errors.size(), 1u);
#endif
}

}  // namespace
}  // namespace tessarin::testing
