// The seam's contract, held by the system's files and by the in-memory
// stand-in alike, so that tests over the stand-in mean what they say.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fixtures/file_doubles.h"
#include "fixtures/reasons.h"
#include "fixtures/temp_folder.h"
#include "platform/file_system.h"

namespace tessarin {
namespace {

using platform::FileKind;
using platform::NewFile;

// One file system and a folder in it to work in.
struct Place {
  virtual ~Place() = default;
  virtual platform::FileSystem& Files() = 0;
  virtual std::string Folder() const = 0;  // ends with the delimiter
};

// Each test gets a SystemPlace of its own, so files left by one test cannot turn up in the next.
struct SystemPlace : Place {
  testing::TempFolder temp;
  platform::FileSystem& Files() override { return platform::SystemFiles(); }
  std::string Folder() const override { return temp.Path() + testing::kDelimiter; }
};

struct MemoryPlace : Place {
  testing::MemoryFiles files;
  // The folder has to be added before a test starts, since a write into a folder that does not
  // exist is refused (see NothingIsMadeInAMissingFolderOrOverAFolder). Folder() reads no member,
  // so calling it from the constructor is fine.
  MemoryPlace() { files.AddFolder(Folder()); }
  platform::FileSystem& Files() override { return files; }
  std::string Folder() const override { return "/work" + testing::kDelimiter; }
};

// The parameter picks the place: true for memory, false for the system's files. Tests reach files
// only through Files() and At(), so one body holds for both.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      place_ = std::make_unique<MemoryPlace>();
    } else {
      place_ = std::make_unique<SystemPlace>();
    }
  }
  platform::FileSystem& Files() { return place_->Files(); }
  std::string At(const std::string& name) const { return place_->Folder() + name; }
  // Writes data to path through the seam; the status of the step that ended it.
  NewFile::Status Write(const std::string& path, const std::string& data, bool replace, std::string* reason = nullptr) {
    std::unique_ptr<NewFile> file = Files().StartFile(path, {false, replace});
    NewFile::Status status = file->Open();
    // Commit runs only after a full Write. After any failure the file goes out of scope
    // uncommitted when the helper returns.
    if (status == NewFile::Status::kOk) status = file->Write(data) ? file->Commit() : NewFile::Status::kWriteFailed;
    // The reason has to be copied here, while the file object still lives.
    if (reason != nullptr) *reason = file->Reason();
    return status;
  }

  std::unique_ptr<Place> place_;
};

TEST_P(FileSystemContract, AWriteMakesTheFileAndReplacesOnlyWhenAllowed) {
  const std::string path = At("a.scr");
  EXPECT_EQ(Files().KindOf(path), FileKind::kMissing);
  EXPECT_EQ(Files().ReadRegularFile(path), std::nullopt);
  ASSERT_EQ(Write(path, "first", false), NewFile::Status::kOk);
  EXPECT_EQ(Files().KindOf(path), FileKind::kRegular);
  EXPECT_EQ(Files().ReadRegularFile(path), "first");
  EXPECT_TRUE(Files().MayReadFile(path));

  std::string reason;
  // The helper reports whichever step refuses, so the contract fixes the status and the reason but
  // not whether Open or Commit notices the taken name.
  EXPECT_EQ(Write(path, "second", false, &reason), NewFile::Status::kCannotCreate);
  EXPECT_EQ(reason, testing::NameTaken());
  EXPECT_EQ(Files().ReadRegularFile(path), "first");

  EXPECT_EQ(Write(path, "third", true), NewFile::Status::kOk);
  EXPECT_EQ(Files().ReadRegularFile(path), "third");
}

TEST_P(FileSystemContract, NothingIsMadeInAMissingFolderOrOverAFolder) {
  std::string reason;
  // Replacing is allowed here, so a taken name cannot be the cause: the refusal comes from the
  // missing folder alone.
  EXPECT_EQ(Write(At("missing") + testing::kDelimiter + "a.scr", "x", true, &reason), NewFile::Status::kCannotCreate);
  EXPECT_EQ(reason, testing::NoSuchFolder());
  EXPECT_FALSE(Files().MayWriteFolder(At("missing")));
  EXPECT_EQ(Files().KindOf(At("missing")), FileKind::kMissing);

  // One call has to make both levels, "made" and "deeper" inside it.
  ASSERT_TRUE(Files().MakeFolders(At("made") + testing::kDelimiter + "deeper"));
  EXPECT_EQ(Files().KindOf(At("made")), FileKind::kFolder);
  EXPECT_TRUE(Files().MayWriteFolder(At("made") + testing::kDelimiter + "deeper"));
  EXPECT_EQ(Write(At("made"), "x", true), NewFile::Status::kCannotCreate) << "a folder stands there";
  EXPECT_EQ(Files().KindOf(At("made")), FileKind::kFolder);
}

TEST_P(FileSystemContract, AFileLeftUncommittedLeavesNothing) {
  const std::string path = At("b.scr");
  {
    // The inner block ends the file's life after a good Write but without Commit, which has to
    // discard what was written.
    std::unique_ptr<NewFile> file = Files().StartFile(path, {false, false});
    ASSERT_EQ(file->Open(), NewFile::Status::kOk);
    ASSERT_TRUE(file->Write("part"));
  }
  EXPECT_EQ(Files().KindOf(path), FileKind::kMissing);
  // Replacing is not allowed this time either, so the commit also proves that the dropped attempt
  // left the name free.
  std::unique_ptr<NewFile> file = Files().StartFile(path, {false, false});
  ASSERT_EQ(file->Open(), NewFile::Status::kOk);
  ASSERT_TRUE(file->Write("0123456789"));
  // WriteAt overwrites in place and does not insert: bytes 2 and 3 ("23") become "ab", and the
  // length stays 10.
  ASSERT_TRUE(file->WriteAt(2, "ab"));
  ASSERT_EQ(file->Commit(), NewFile::Status::kOk);
  EXPECT_EQ(Files().ReadRegularFile(path), "01ab456789");
}

// Bool() yields false and true, so each test runs twice, with System or Memory in its name.
INSTANTIATE_TEST_SUITE_P(SystemAndMemory, FileSystemContract, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Memory") : std::string("System");
                         });

}  // namespace
}  // namespace tessarin
