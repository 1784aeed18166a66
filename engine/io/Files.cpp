/*
 * Wraps POSIX calls and std::filesystem into file helpers that report failure through the return
 * value and an optional error text. Writing calls create the parent folder first. WriteAtomic
 * fills a temporary sibling and renames it over the target, and Move falls back on that same
 * pattern when a plain rename cannot cross file systems. The text and vector overloads only
 * forward to the raw byte versions.
 */
#include "engine/io/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Engine {
namespace {

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// Reads errno, so call it right after the failing call, before another system call can overwrite
// it.
std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// write may take fewer bytes than asked, so this loops over the rest: if 4 of 10 bytes are taken,
// the pointer moves on by 4 and 6 remain. A call interrupted by a signal is retried. Size 0
// succeeds without writing.
bool writeAllFd(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ensureParent(const std::string& path, std::string* error) {
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent part, so there is nothing to create.
    if (parent.empty())
        return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        setError(error, "cannot create folder " + parent.string() + ": " + ec.message());
        return false;
    }
    return true;
}

} // namespace

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    // The link itself is examined, so a dangling symbolic link still exists here, while FileExists
    // and DirectoryExists follow links to their target.
    return fs::exists(fs::symlink_status(path, ec));
}

bool Files::FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// An empty file gives 0, while a path whose size cannot be read gives nullopt.
std::optional<std::uint64_t> Files::FileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::optional<std::vector<std::uint8_t>> Files::ReadAll(const std::string& path,
                                                        std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText("cannot open", path));
        return std::nullopt;
    }
    struct stat st{};
    // Checking the open descriptor rather than the path ensures that the file tested is the one
    // being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, "not a regular file: " + path);
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    // The size is only a hint for the allocation; the loop reads until read returns 0, so a file
    // that grows meanwhile is still read to its end.
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, errnoText("cannot read", path));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

std::optional<std::string> Files::ReadAllText(const std::string& path, std::string* error) {
    auto bytes = ReadAll(path, error);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The name stays in the target's folder so that a later rename remains within one file system. The
// process id and seed separate processes, and the atomic counter separates calls and threads
// within one. For "a.txt" with pid 42, seed 1234567 and counter 0 the result is
// "a.txt.tmp-42-34567-0".
std::string Files::TempSibling(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(seed % 100000) +
           "-" + std::to_string(counter.fetch_add(1));
}

bool Files::WriteAtomic(const std::string& path, const void* data, std::size_t size,
                        std::string* error) {
    if (!ensureParent(path, error))
        return false;
    std::string tmp = TempSibling(path);
    // O_EXCL makes the open fail if the name is already taken, so another writer's temporary file
    // is not overwritten.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, errnoText("cannot create", tmp));
        return false;
    }
    // The data is flushed before the rename, so the target name does not point at content that is
    // still unwritten.
    bool ok = writeAllFd(fd, data, size) && ::fsync(fd) == 0;
    // The message is built now because close and unlink below may change errno.
    std::string failure = ok ? std::string() : errnoText("cannot write", tmp);
    // The descriptor is closed whatever happened before, but an earlier failure keeps its own
    // message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errnoText("cannot close", tmp);
    }
    // rename replaces an existing target in one step, so readers see either the old content or the
    // new, not a mixture.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errnoText("cannot rename to", path);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        setError(error, failure);
    }
    return ok;
}

bool Files::WriteAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        std::string* error) {
    return WriteAtomic(path, bytes.data(), bytes.size(), error);
}

bool Files::WriteAtomic(const std::string& path, std::string_view text, std::string* error) {
    return WriteAtomic(path, text.data(), text.size(), error);
}

// Writes straight into the target, creating it if needed, so bytes written before a failure stay
// there. O_APPEND puts each write at the current end of the file.
bool Files::Append(const std::string& path, const void* data, std::size_t size,
                   std::string* error) {
    if (!ensureParent(path, error))
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, errnoText("cannot open", path));
        return false;
    }
    bool ok = writeAllFd(fd, data, size);
    if (!ok)
        setError(error, errnoText("cannot write", path));
    if (::close(fd) != 0 && ok) {
        ok = false;
        setError(error, errnoText("cannot close", path));
    }
    return ok;
}

bool Files::Append(const std::string& path, std::string_view text, std::string* error) {
    return Append(path, text.data(), text.size(), error);
}

bool Files::Delete(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::remove(path, ec);
    // A path that is already gone counts as deleted; DeleteRecursive follows the same rule.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        setError(error, "cannot delete " + path + ": " + ec.message());
        return false;
    }
    return true;
}

bool Files::DeleteRecursive(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        setError(error, "cannot delete " + path + ": " + ec.message());
        return false;
    }
    return true;
}

bool Files::Move(const std::string& from, const std::string& to, std::string* error) {
    if (!ensureParent(to, error))
        return false;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Only EXDEV, meaning source and target lie on different file systems, is worth a copy; other
    // errors are final.
    if (errno != EXDEV) {
        setError(error, errnoText("cannot move " + from + " to", to));
        return false;
    }
    // Another file system: copy, then remove the source.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(from, ec))) {
        // The tree is copied under a temporary name beside the target, so a half-copied folder
        // does not show up as the target.
        std::string tmp = TempSibling(to);
        fs::copy(from, tmp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (!ec)
            fs::rename(tmp, to, ec);
        if (ec) {
            fs::remove_all(tmp);
            setError(error, "cannot move " + from + " to " + to + ": " + ec.message());
            return false;
        }
    } else {
        auto bytes = ReadAll(from, error);
        if (!bytes || !WriteAtomic(to, *bytes, error))
            return false;
    }
    // The source is removed last, so a failed copy leaves it in place.
    fs::remove_all(from, ec);
    return true;
}

bool Files::CreateDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        setError(error, "cannot create folder " + path + ": " + ec.message());
        return false;
    }
    return true;
}

// Gives bare names, subfolders included, sorted because directory order is unspecified. A folder
// that cannot be opened gives an empty list.
std::vector<std::string> Files::List(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lists regular files at any depth and leaves out folders and symbolic links. Paths are relative
// to dir with forward slashes: listing "data" reports data/a/b.txt as "a/b.txt".
std::vector<std::string> Files::ListRecursive(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path base(dir);
    for (fs::recursive_directory_iterator it(base, fs::directory_options::none, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            out.push_back(fs::relative(it->path(), base, ec).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Engine
