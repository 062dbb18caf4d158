#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "settings/ini_file.h"
#include "uLib/program_info.h"

namespace tessarin {

using InputRead = std::shared_ptr<const LoadedInput>;

// The input pane's document apart from the pane that shows it: the input
// file it edits, the file's bytes as last loaded or saved and the pane's
// text at that moment (its saved state), changes another program made to the
// file meanwhile, and the reading of the file that every action shares (one
// read and one parse per action). The window shows the text and asks the
// user; this class asks nothing and shows nothing.
class InputDocument {
 public:
  // program and files outlive the document; files is where the input file
  // is read and written.
  explicit InputDocument(const ProgramInfo& program, platform::FileSystem& files = platform::SystemFiles());

  // The input file, worked out afresh at each use.
  NativePath Path() const;
  // Where a save writes it (the user's own folder made first when missing).
  InputLocation Place() const;

  // What the pane shows at start: the input file's bytes, or, while the
  // user's own file does not exist yet, those of the file beside the program
  // (a firm's template, not yet this user's file).
  struct StartText {
    std::string bytes;
    bool inputFile = true;  // false: the template
  };
  // nullopt when neither is there (the sample stays). Raises "Cannot open
  // file" when a file is there but cannot be read; the input file is then
  // Unreadable for the whole run, and no text is ever saved over it.
  std::optional<StartText> Load();
  bool Unreadable() const { return unread_; }

  // The pane now shows paneText, read from or written as bytes.
  void Known(std::string bytes, QString paneText);
  // The pane's first text, before anything was loaded or saved.
  void Shown(QString paneText) { paneKnown_ = std::move(paneText); }

  // The pane's text was neither loaded from nor saved to the file.
  bool Unsaved(const QString& paneText) const;
  // The file holds paneText: it was loaded or saved, and the pane is
  // unchanged since.
  bool FileHolds(const QString& paneText) const;

  // The input file as it is now, read once and parsed once. Only an ordinary
  // file is read (a pipe under the name would block): anything else, and a
  // file that cannot be read, gives no bytes and no sections.
  InputRead Read() const;
  // now (a Read) holds other bytes than were last loaded or saved here:
  // another program, or another copy of this one, changed the file.
  bool ChangedElsewhere(const LoadedInput& now) const;

  // Writes the pane's raw text (QTextDocument::toRawText) to the file as
  // FileTextFromPane spells it; paneText is the pane's text as compared.
  // Returns what the file now holds. Raises "Cannot create file" as
  // WriteInputFile does; the document is then as it was.
  InputRead Save(const QString& rawText, const QString& paneText);

 private:
  const ProgramInfo& program_;
  platform::FileSystem& files_;
  bool unread_ = false;
  // The file's bytes as last loaded or saved (nullopt: there was no file),
  // and the pane's text at that moment (the sample before either).
  std::optional<std::string> fileKnown_;
  QString paneKnown_;
};

}  // namespace tessarin
