#include "scripts/script_frame.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "settings/section_settings.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

// Scripts are written again with one button press, and syncing the 30 MB of a
// large one costs several times its making: they are not synced. The input
// file is (docs/hardening.md).
constexpr Durability kScriptDurability = Durability::kUnsynced;

// While writing, the bytes go out in pieces of this size: large enough that
// the system calls cost nothing, small enough to stay in the cache.
constexpr std::size_t kWriteChunk = 1 << 20;

}  // namespace

ScriptLines::ScriptLines(ScriptLines&& other) noexcept
    : begin_(std::exchange(other.begin_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      ends_(std::move(other.ends_)),
      indexed_(std::exchange(other.indexed_, true)),
      file_(std::move(other.file_)) {}

ScriptLines& ScriptLines::operator=(ScriptLines&& other) noexcept {
  if (this != &other) {
    Release();
    begin_ = std::exchange(other.begin_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    limit_ = std::exchange(other.limit_, nullptr);
    count_ = std::exchange(other.count_, 0);
    ends_ = std::move(other.ends_);
    indexed_ = std::exchange(other.indexed_, true);
    file_ = std::move(other.file_);
  }
  return *this;
}

ScriptLines::~ScriptLines() { Release(); }

void ScriptLines::Release() {
  std::free(begin_);
  begin_ = end_ = limit_ = nullptr;
}

namespace {

// A script kept in memory touches every page of its buffers once, and the
// fault of each fresh 4 KB page cost more than building the script (a
// 121 MB script: 2 s against 0.2 s). Large pages, where Linux gives them
// only on request, make that a few hundred faults.
void AdviseLargePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (size < 4 * kLarge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

void ScriptLines::Reserve(std::size_t bytes, std::size_t lines) {
  if (file_) return;
  if (bytes > static_cast<std::size_t>(limit_ - end_)) MakeRoom(bytes);
  if (indexed_) ends_.reserve(lines);
  AdviseLargePages(ends_.data(), ends_.capacity() * sizeof(std::size_t));
}

void ScriptLines::MakeRoom(std::size_t bytes) {
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
  if (file_ && size != 0) {
    file_->Write(Bytes());
    end_ = begin_;
    if (bytes <= capacity) return;
  }
  const std::size_t used = file_ ? 0 : size;
  if (bytes > SIZE_MAX / 2 - used) throw std::bad_alloc();
  // Doubling; a large block grows in place or by remapping, not by copying.
  std::size_t wanted = std::max({used + bytes, 2 * capacity, std::size_t{4096}});
  void* grown = std::realloc(begin_, wanted);
  if (grown == nullptr) throw std::bad_alloc();
  begin_ = static_cast<char*>(grown);
  end_ = begin_ + used;
  limit_ = begin_ + wanted;
  AdviseLargePages(begin_, wanted);
}

void ScriptLines::KeepLineEnds(std::size_t from) {
  const std::size_t to = static_cast<std::size_t>(end_ - begin_);
  for (std::size_t i = from + 1; i < to; ++i) {
    if (begin_[i] == '\n' && begin_[i - 1] == '\r') ends_.push_back(i + 1);
  }
  assert(ends_.size() == count_);
}

void ScriptLines::WriteTo(const std::string& path) {
  assert(count_ == 0 && begin_ == end_);
  file_ = std::make_unique<AtomicFileWriter>(path, kScriptDurability);
  ends_ = {};
  if (static_cast<std::size_t>(limit_ - begin_) < kWriteChunk) MakeRoom(kWriteChunk);
}

void ScriptLines::FinishFile() {
  file_->Write(Bytes());
  end_ = begin_;
  file_->Commit();
}

namespace {

std::string Digits(LineCount count) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
    count /= 10;
  } while (count != 0);
  return digits;
}

}  // namespace

void CheckScriptSize(LineCount lineCount, LineCount byteCount) {
  if (lineCount > kMaxScriptLines) {
    throw Error("Script too large: " + Digits(lineCount) + " lines, at most " + std::to_string(kMaxScriptLines));
  }
  if (byteCount > kMaxScriptBytes) {
    throw Error("Script too large: at least " + Digits(byteCount) + " bytes, at most " +
                std::to_string(kMaxScriptBytes));
  }
}

void CheckValueSize(std::string_view key, std::uint64_t length) {
  if (length <= kMaxScriptBytes) return;
  throw Error("Value of " + std::string(key) + " too long: " + std::to_string(length) + " characters, at most " +
              std::to_string(kMaxScriptBytes));
}

void CheckLabelSizes(const SectionSettings& settings) {
  CheckValueSize("Xl", CompletedLabelLength(settings.Xl.size(), settings.Xn));
  CheckValueSize("Yl", CompletedLabelLength(settings.Yl.size(), settings.Yn));
}

namespace {

// Two digits with a leading zero; values outside 0..99 keep their last two
// digits so a strange clock cannot widen the name.
void AppendTwoDigits(std::string& out, int value) {
  unsigned v = static_cast<unsigned>(value < 0 ? -(value % 100) : value % 100);
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string ScriptFileName(const std::string& folder, const std::string& section, std::string_view tag,
                           const DateTime& now) {
  std::string name = folder;
  name += KeepChars(section, FileNameChars);
  name += tag;
  AppendTwoDigits(name, now.year % 100);
  AppendTwoDigits(name, now.month);
  AppendTwoDigits(name, now.day);
  AppendTwoDigits(name, now.hour);
  AppendTwoDigits(name, now.minute);
  AppendTwoDigits(name, now.second);
  name += ".scr";
  return name;
}

void ScriptHeader(ScriptLines& lines, const std::string& fileName, const ScriptEnvironment& env) {
  // The header's time is read afresh: it may differ from the name's stamp.
  DateTime now = env.clock ? env.clock() : DateTime{};
  std::string when = env.dateTimeText ? env.dateTimeText(now) : std::string();
  std::string user = env.userName ? env.userName() : std::string();

  lines.Append("; ").Append(env.fileDescription).Append(" v").Append(env.fileVersion).EndLine();
  lines.Append("; ").Append(when).Append(" / ").Append(user).EndLine();
  lines.Append("; Skript sparat i filen: ").Append(fileName).EndLine();
}

std::string LayerLine(std::string_view layer) { return "-layer M " + std::string(layer) + " "; }

void OutputScript(Script& script, const std::function<void(const ScriptLines&)>& show) {
  if (script.lines.Writing()) {
    // Built straight into the file: nothing is kept to show.
    assert(!show);
    script.lines.FinishFile();
    return;
  }
  // The pane shows the script even when the file cannot be written.
  if (show) show(script.lines);
  WriteFileAtomically(script.fileName, script.lines.Bytes(), kScriptDurability);
}

void OutputScript(Script&& script, const std::function<void(std::shared_ptr<const ScriptLines>)>& show) {
  auto lines = std::make_shared<const ScriptLines>(std::move(script.lines));
  if (show) show(lines);
  WriteFileAtomically(script.fileName, lines->Bytes(), kScriptDurability);
}

}  // namespace tessarin
