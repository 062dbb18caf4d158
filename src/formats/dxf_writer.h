#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drawing/drawing.h"
#include "formats/section_preview.h"
#include "formats/text_out.h"
#include "scripts/script_frame.h"

namespace tessarin {

// A drawing as a DXF file for any CAD program: AutoCAD 2000 (AC1015), ASCII,
// with handles, texts in code page 1252 as the scripts hold them.
//
// What it holds: every line as a LINE, every text as a TEXT (height,
// rotation, justification and its alignment point), every block insertion as
// an INSERT with its attribute values as ATTRIBs (66=1, the ATTRIBs, SEQEND)
// in the insertion's layer; insertions made in paper space (a sheet script's
// key-plan marks and stamps) in paper space. The sheets of a sheet script
// are outlined and numbered in visiting order on a layer of their own. Each
// block the scripts name is defined as a stand-in, drawn as the preview
// draws it, with one ATTDEF (tags ATTR1, ATTR2, ...) for each attribute
// value its insertions carry, so that a user's own block of that name can
// replace it and keep the values. Layers take the preview's colours, as near
// as the 255 colours of the format come.
//
// The file's head (extents, handle seed, layers, blocks) must say what its
// entities hold before they come, yet is known only at the end. So the
// entities go out as they come, after room kept for the head at the start
// of the file, and the head is made at the end, to be written into that
// room (the rest of it filled with comments, group 999). Memory does not
// grow with the number of entities. The first paper space (the layout "Key
// plan") holds every sheet's key-plan mark; each sheet has a layout of its
// own, named by its sheet number, with its stamp, its key-plan mark and a
// viewport onto its cell, as the sheet script leaves the drawing it saves.
class DxfDrawing final : public DrawingReceiver {
 public:
  // The file's text after its first headRoom bytes goes to sink.
  DxfDrawing(TextSink sink, std::size_t headRoom);
  ~DxfDrawing() override;
  DxfDrawing(const DxfDrawing&) = delete;
  DxfDrawing& operator=(const DxfDrawing&) = delete;

  // The end of the drawing: the sheets, the end of the entities and the
  // objects go to the sink. Returns the file's first headRoom bytes, or
  // nullopt when the head does not fit in them (HeadSize then says how large
  // it is; a drawing with room for HeadSize() + kDxfLeastPadding bytes fits).
  std::optional<std::string> Finish();
  std::size_t HeadSize() const;

  Drawing& Model() override;
  void AddLine(const DrawLine& line) override;
  void AddText(const DrawText& text, std::string_view value) override;
  std::int32_t AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The room kept for the head at first (a drawing's few layers and blocks
// take a few kilobytes), and the least room left around a head: one comment.
inline constexpr std::size_t kDxfHeadRoom = 32 * 1024;
inline constexpr std::size_t kDxfLeastPadding = 6;

// The scripts of kind for env's section read back into a DXF file at path,
// written safely (a temporary file renamed over it). Each script is read
// while it is built, once (twice for a head larger than kDxfHeadRoom). Raises
// Error as the generators and the reader do (the file untouched), and "Cannot
// create file PATH" when it cannot be written.
void WriteSectionDxf(const ScriptEnvironment& env, PreviewKind kind, const NativePath& path);

// A kept drawing (the preview window's) as a DXF file at path.
void WriteDxfFile(const Drawing& drawing, const NativePath& path);

}  // namespace tessarin
