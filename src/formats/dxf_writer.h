#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "drawing/drawing.h"
#include "formats/section_preview.h"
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
// entities hold before they come, so a drawing is read twice: a first
// reading (Survey) counts and measures and keeps only names, then the second
// (Write) turns each entity into its text at once. Memory does not grow with
// the number of entities.
class DxfDrawing final : public DrawingReceiver {
 public:
  DxfDrawing();
  ~DxfDrawing() override;
  DxfDrawing(const DxfDrawing&) = delete;
  DxfDrawing& operator=(const DxfDrawing&) = delete;

  // After the first reading: the head of the file goes to sink, and every
  // entity handed over from now on follows it. The second reading must hand
  // over what the first did; Finish raises Error when it has not.
  void StartWriting(const std::function<void(std::string_view)>& sink);
  // The end of the second reading: the sheets, the end of the entities and
  // the objects.
  void Finish();

  Drawing& Model() override;
  void AddLine(const DrawLine& line) override;
  void AddText(const DrawText& text, std::string_view value) override;
  std::int32_t AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The scripts of kind for env's section read back into a DXF file at path,
// written safely (a temporary file renamed over it). Each script is built
// twice from one load of the section and read while it is built. Raises
// Error as the generators and the reader do (the file untouched), and "Cannot
// create file PATH" when it cannot be written.
void WriteSectionDxf(const ScriptEnvironment& env, PreviewKind kind, const NativePath& path);

// A kept drawing (the preview window's) as a DXF file at path.
void WriteDxfFile(const Drawing& drawing, const NativePath& path);

}  // namespace tessarin
