#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Joins a relative path taken from outside data (book files, zip entries, server answers) to a
// base folder and refuses anything that would leave the folder: absolute paths, drive letters,
// ".." components, NUL bytes, backslash tricks and symbolic links (already on disk) that point
// outside. "." components and repeated slashes are dropped.
class PathCheck {
public:
    // The joined path (base + "/" + normalised relative), or nothing when it is refused.
    // An empty relative path (or one that normalises to nothing) is refused as well.
    static std::optional<std::string> Join(const std::string& base, std::string_view relative);

    // The lexical part of the check: relative normalised ("a/./b//c" -> "a/b/c"), or nothing
    // when it is absolute, climbs out, is empty or holds a NUL byte.
    static std::optional<std::string> Normalize(std::string_view relative);

    // True when path, with links resolved as far as it exists, lies inside base.
    static bool IsInside(const std::string& base, const std::string& path);
};

} // namespace Engine
