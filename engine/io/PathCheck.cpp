#include "engine/io/PathCheck.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// True when path (already canonical) equals base or lies below it, compared by components.
bool below(const fs::path& base, const fs::path& path) {
    auto b = base.begin(), p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (b->empty()) // trailing separator of base
            continue;
        if (p == path.end() || *p != *b)
            return false;
    }
    return true;
}

fs::path canonicalBase(const std::string& base) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(base, ec), ec);
    if (ec)
        return fs::absolute(base).lexically_normal();
    return c;
}

} // namespace

std::optional<std::string> PathCheck::Normalize(std::string_view relative) {
    if (relative.empty())
        return std::nullopt;
    if (relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (relative.front() == '/' || relative.front() == '\\')
        return std::nullopt;
    // "C:..." reads as a drive on the systems that made the data; refuse it everywhere.
    if (relative.size() >= 2 && relative[1] == ':' &&
        ((relative[0] >= 'A' && relative[0] <= 'Z') || (relative[0] >= 'a' && relative[0] <= 'z')))
        return std::nullopt;

    std::string out;
    std::size_t i = 0;
    while (i <= relative.size()) {
        std::size_t j = relative.find_first_of("/\\", i);
        if (j == std::string_view::npos)
            j = relative.size();
        std::string_view part = relative.substr(i, j - i);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        i = j + 1;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

bool PathCheck::IsInside(const std::string& base, const std::string& path) {
    std::error_code ec;
    fs::path b = canonicalBase(base);
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return false;
    return below(b, p);
}

std::optional<std::string> PathCheck::Join(const std::string& base, std::string_view relative) {
    auto rel = Normalize(relative);
    if (!rel)
        return std::nullopt;

    // Walk the parts that exist on disk; a link must resolve to somewhere inside the base.
    // A dangling link is refused too, since writing through it would create its target.
    const fs::path baseCanon = canonicalBase(base);
    fs::path cur = baseCanon;
    std::error_code ec;
    for (const auto& part : fs::path(*rel)) {
        fs::path next = cur / part;
        fs::file_status st = fs::symlink_status(next, ec);
        if (ec || !fs::exists(st))
            break; // nothing deeper exists
        if (fs::is_symlink(st)) {
            fs::path target = fs::canonical(next, ec);
            if (ec || !below(baseCanon, target))
                return std::nullopt;
            cur = target;
        } else {
            cur = next;
        }
    }

    std::size_t end = base.size();
    while (end > 1 && base[end - 1] == '/')
        --end;
    if (end == 0)
        return "./" + *rel;
    if (end == 1 && base[0] == '/')
        return "/" + *rel;
    return base.substr(0, end) + "/" + *rel;
}

} // namespace Engine
