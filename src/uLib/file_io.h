#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tessarin {

// Paths in the core are code page 1252 text (they appear in scripts and
// messages); this turns one into the file system's own form (UTF-8 here).
std::string NativePath(const std::string& path);

// The whole file, or nullopt when it does not exist, cannot be read or is not
// an ordinary file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces path's content with data safely: written to a temporary file in the
// same folder, flushed, then renamed over path. On failure the old file is
// untouched, no temporary file is left, and Error is raised with
// "Cannot create file <path>" (cannot create) or "Stream write error".
void WriteFileAtomically(const std::string& path, std::string_view data);

}  // namespace tessarin
