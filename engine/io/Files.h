#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Small file helpers that report failure as a value (and, when asked, an error text) instead
// of throwing. Writes that replace a file go through a temporary file in the same folder that
// is renamed into place, so a crash never leaves a half-written file behind.
class Files {
public:
    static bool Exists(const std::string& path);            // file or folder
    static bool FileExists(const std::string& path);        // regular file (links followed)
    static bool DirectoryExists(const std::string& path);
    static std::optional<std::uint64_t> FileSize(const std::string& path);

    static std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path,
                                                            std::string* error = nullptr);
    static std::optional<std::string> ReadAllText(const std::string& path,
                                                  std::string* error = nullptr);

    // Temp file + fsync + rename. Creates missing parent folders.
    static bool WriteAtomic(const std::string& path, const void* data, std::size_t size,
                            std::string* error = nullptr);
    static bool WriteAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            std::string* error = nullptr);
    static bool WriteAtomic(const std::string& path, std::string_view text,
                            std::string* error = nullptr);

    // Appends to the end of the file, creating it (and its folders) when missing.
    static bool Append(const std::string& path, const void* data, std::size_t size,
                       std::string* error = nullptr);
    static bool Append(const std::string& path, std::string_view text,
                       std::string* error = nullptr);

    // Deletes a file (or an empty folder). A missing path counts as success.
    static bool Delete(const std::string& path, std::string* error = nullptr);
    // Deletes a folder with its content (links are removed, never followed). A missing path
    // counts as success.
    static bool DeleteRecursive(const std::string& path, std::string* error = nullptr);
    // Renames a file or folder; across file systems files are copied and then removed.
    // An existing target file is replaced; an existing target folder must be empty.
    static bool Move(const std::string& from, const std::string& to,
                     std::string* error = nullptr);
    static bool CreateDirectories(const std::string& path, std::string* error = nullptr);

    // Names (not paths) of the entries of a folder, sorted; empty when it cannot be read.
    static std::vector<std::string> List(const std::string& dir);
    // Paths relative to dir of every regular file below it, sorted; links are not followed.
    static std::vector<std::string> ListRecursive(const std::string& dir);

    // A unique sibling name for a temporary file next to path.
    static std::string TempSibling(const std::string& path);
};

} // namespace Engine
