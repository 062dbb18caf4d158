#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "drawing/drawing.h"
#include "platform/native_path.h"

namespace tessarin {

// A drawing as an SVG picture (UTF-8). The coordinates are the drawing's own,
// y up (one group turns the picture the right way up). Every layer is a group
// named after it (id, inkscape:label and a <title>) with a colour of its own;
// a legend of the layers stands right of the drawing. Each block is drawn
// from one shared definition: a <marker> per layer for the insertions at
// scale 1 unturned (a cross script's hundreds of thousands), set on the
// points of polylines that draw nothing else, a <symbol> that each scaled or
// turned insertion <use>s. An insertion's attribute values stand beside it;
// they are left out when the insertion before it stood at the same point
// with the same values (a border block over its cross), as they would be
// drawn over each other, and all of them when there are more than the
// picture's limit (the legend says how many). A sheet script's sheets are outlined
// and numbered in the order it visits them, and their key-plan marks carry
// the same numbers.
//
// As a receiver it takes a script reader's output as it comes: each line,
// text and block insertion is turned into its SVG text at once, kept by
// layer, and no model of it is kept (only the names, the sheets and the
// paper-space insertions).
// The attribute values a picture shows at most: a browser takes about a
// tenth of a millisecond for each text, and a grid with more crosses shows
// them too small to read until zoomed far in.
constexpr std::size_t kValueTextLimit = 25000;

class SvgPicture final : public DrawingReceiver {
 public:
  // With more than valueLimit attribute values, none is drawn.
  explicit SvgPicture(std::size_t valueLimit = kValueTextLimit);
  ~SvgPicture() override;
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  Drawing& Model() override;
  void AddLine(const DrawLine& line) override;
  void AddText(const DrawText& text, std::string_view value) override;
  std::int32_t AddInsertion(const DrawInsertion& insertion, std::span<const std::string_view> attributes) override;

  // An SVG group in the drawing's coordinates (y up) drawn under all the
  // rest, with the bounds of what it draws: the user's own drawing.
  void SetUnderlay(std::string svg, const DrawBounds& bounds);

  // The picture, handed to sink in pieces; title heads the legend.
  void Write(const std::string& title, const std::function<void(std::string_view)>& sink) const;
  // Written to path safely (a temporary file renamed over it); Error as
  // WriteFileAtomically raises.
  void WriteFile(const std::string& title, const NativePath& path) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The picture of a whole drawing, handed to sink in pieces.
void WriteSvg(const Drawing& drawing, const std::string& title, const std::function<void(std::string_view)>& sink,
              std::size_t valueLimit = kValueTextLimit);

// The whole picture as one text.
std::string SvgText(const Drawing& drawing, const std::string& title, std::size_t valueLimit = kValueTextLimit);

// Written to path safely; Error as WriteFileAtomically raises.
void WriteSvgFile(const Drawing& drawing, const std::string& title, const NativePath& path,
                  std::size_t valueLimit = kValueTextLimit);

// The colour of the layer with that index, as "#rrggbb".
std::string LayerColour(std::size_t layer);

// The half-width of a cross symbol at scale 1: a fifth of the smallest
// spacing of the insertion points (the blocks' own sizes are not in the
// script), or a two-hundredth of the drawing's extent without one.
double CrossSize(const Drawing& drawing);
// That and what a cross is drawn at, whatever its scale.
CrossSpacing::Sizes CrossSizes(const Drawing& drawing);

}  // namespace tessarin
