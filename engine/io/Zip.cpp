/*
 * Unpacks and builds zip archives through libzip. Extract makes two passes: the first checks the
 * entries and turns their names into target paths with PathCheck::Join, the second streams the
 * contents into temporary files and renames them into place. The entries vector carries the
 * checked paths and declared sizes from the first pass to the second. ExtractAsync runs the same
 * Extract on the shared pool and publishes the outcome through a Job. Create gathers names in a
 * map first, so clashing files are found before the archive is opened.
 */
#include "engine/io/Zip.h"

#include "engine/io/Files.h"
#include "engine/io/PathCheck.h"
#include "engine/io/ThreadPool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// Owns the libzip handle. zip_discard closes without saving changes, so an early return from
// Create drops the unfinished archive.
struct Archive {
    zip_t* za = nullptr;
    ~Archive() {
        if (za)
            zip_discard(za);
    }
};

struct Entry {
    zip_uint64_t index;
    std::string path; // checked target path
    bool directory;
    // Declared uncompressed size, 0 when the archive does not state one. Extract treats it as the
    // ceiling for the bytes actually read.
    zip_uint64_t size;
};

Zip::Result fail(std::string error) {
    Zip::Result r;
    r.error = std::move(error);
    return r;
}

// A failed zip_open gives only a code and no handle to ask for text. The message is copied into a
// string before zip_error_fini releases the error.
std::string openError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// A write may take fewer bytes than offered, so the loop goes on with the rest: of 65536 bytes
// with 40960 taken, the next call offers 24576. On failure errno is left for the caller's message.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Refuses entries whose Unix mode is anything but a plain file or folder.
bool plainKind(zip_t* za, zip_uint64_t index, std::string& why) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0)
        return true; // no attributes: a plain entry
    if (opsys != ZIP_OPSYS_UNIX)
        return true;
    // For Unix entries the file mode sits in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF,
    // octal 120777, which S_ISLNK recognises. A mode of 0 carries no file type and passes as
    // plain.
    mode_t mode = static_cast<mode_t>(attr >> 16);
    if (mode == 0)
        return true;
    if (S_ISLNK(mode))
        why = "symbolic link";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        why = "device";
    else if (S_ISFIFO(mode))
        why = "fifo";
    else if (S_ISSOCK(mode))
        why = "socket";
    else
        return true;
    return false;
}

} // namespace

Zip::Result Zip::Extract(const std::string& zipPath, const std::string& destDir,
                         const Limits& limits, const Progress& progress,
                         const std::atomic<bool>* cancel) {
    Archive archive;
    int err = 0;
    archive.za = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!archive.za)
        return fail("cannot open zip " + zipPath + ": " + openError(err));

    zip_int64_t count = zip_get_num_entries(archive.za, 0);
    if (count < 0)
        return fail("cannot read zip " + zipPath);
    // Checked before the reserve below, so the limit also bounds that allocation. The cast keeps
    // the value because negative counts have already been turned away.
    if (static_cast<std::uint64_t>(count) > limits.maxEntries)
        return fail("zip has " + std::to_string(count) + " entries, more than the limit of " +
                    std::to_string(limits.maxEntries));

    std::error_code ec;
    // Made ahead of the entry checks, so an archive refused further down still leaves this folder
    // in place.
    fs::create_directories(destDir, ec);
    if (ec)
        return fail("cannot create folder " + destDir + ": " + ec.message());

    // Check every entry before writing anything.
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail("cannot read entry " + std::to_string(i) + " of " + zipPath);
        std::string name = st.name;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail("encrypted entry refused: " + name);
        std::string kind;
        if (!plainKind(archive.za, index, kind))
            return fail(kind + " entry refused: " + name);
        bool dir = !name.empty() && name.back() == '/';
        auto path = PathCheck::Join(destDir, name);
        if (!path) {
            // Join also refuses names that normalise to nothing. "./" passes these tests and is
            // skipped, while "../" is stopped by the ".." search and "/" by its first character.
            if (dir && name.find_first_not_of("./") == std::string::npos &&
                name.find("..") == std::string::npos && name.front() != '/')
                continue; // "./" names the folder itself
            return fail("entry outside the folder refused: " + name);
        }
        // An entry without a stated size counts as 0 here, so it is refused in the second pass as
        // soon as it yields a byte.
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (!dir) {
            declared += size;
            // The second test catches a sum that wraps: 10 declared so far plus a size of 2^64 - 1
            // gives 9, which alone would look within the limit.
            if (declared > limits.maxTotalBytes || size > limits.maxTotalBytes)
                return fail("zip content is larger than the limit of " +
                            std::to_string(limits.maxTotalBytes) + " bytes");
        }
        entries.push_back({index, *path, dir, size});
    }

    Result result;
    std::uint64_t written = 0;
    std::vector<char> buffer(1 << 16);
    // Progress goes by bytes, so 1 MiB of 4 MiB gives 0.25. When the declared total is 0 it goes
    // by entries instead, which avoids dividing by zero: one of four empty files also gives 0.25.
    auto report = [&](std::uint64_t done, std::size_t entryIndex) {
        if (!progress)
            return;
        float f = declared > 0 ? static_cast<float>(static_cast<double>(done) /
                                                    static_cast<double>(declared))
                               : static_cast<float>(entryIndex) /
                                     static_cast<float>(entries.empty() ? 1 : entries.size());
        progress(f > 1.0f ? 1.0f : f);
    };

    for (std::size_t n = 0; n < entries.size(); ++n) {
        const Entry& e = entries[n];
        // The flag is read before each entry and again after each written buffer, so a large file
        // can be stopped midway; its temporary file is then removed.
        if (cancel && cancel->load())
            return fail("extraction cancelled");
        if (e.directory) {
            fs::create_directories(e.path, ec);
            if (ec)
                return fail("cannot create folder " + e.path + ": " + ec.message());
            ++result.entries;
            continue;
        }
        fs::path target(e.path);
        // An archive need not list the folders its files lie in, so the parents are made here.
        // Folders that already exist are no error.
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return fail("cannot create folder " + target.parent_path().string() + ": " +
                        ec.message());
        // The folders just made may have met a link planted by an earlier step; check again.
        if (!PathCheck::IsInside(destDir, target.parent_path().string()))
            return fail("entry outside the folder refused: " + e.path);

        // Opened by the index that was checked, not by name, so two entries sharing a name are
        // still read separately.
        zip_file_t* zf = zip_fopen_index(archive.za, e.index, 0);
        if (!zf)
            return fail(std::string("cannot read entry ") + e.path + ": " +
                        zip_strerror(archive.za));
        std::string tmp = Files::TempSibling(e.path);
        // O_EXCL makes the open fail if the name is already taken, and O_NOFOLLOW if it is a link,
        // so nothing existing is written through. The final name appears only with the rename
        // below.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            zip_fclose(zf);
            return fail("cannot create " + tmp + ": " + std::strerror(errno));
        }
        // Holds the first failure. From here on errors do not return directly, because both
        // handles must be closed and the temporary file removed first.
        std::string error;
        std::uint64_t entryBytes = 0;
        for (;;) {
            zip_int64_t got = zip_fread(zf, buffer.data(), buffer.size());
            if (got < 0) {
                error = std::string("corrupt entry ") + e.path + ": " + zip_file_strerror(zf);
                break;
            }
            if (got == 0)
                break;
            entryBytes += static_cast<std::uint64_t>(got);
            written += static_cast<std::uint64_t>(got);
            // Tested before the buffer is written, so excess bytes do not reach the disk: an entry
            // declaring 100 bytes that yields 65536 on the first read stops with nothing written.
            if (written > limits.maxTotalBytes || entryBytes > e.size) {
                error = "zip content is larger than it declares or than the limit";
                break;
            }
            if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(got))) {
                error = "cannot write " + tmp + ": " + std::strerror(errno);
                break;
            }
            if (cancel && cancel->load()) {
                error = "extraction cancelled";
                break;
            }
            report(written, n);
        }
        // The close runs whatever happened before; error.empty() only keeps its failure from
        // replacing an earlier cause.
        if (zip_fclose(zf) != 0 && error.empty())
            error = "corrupt entry " + e.path;
        // Some file systems report a failed write only at close, so this result must be known
        // before the rename.
        if (::close(fd) != 0 && error.empty())
            error = "cannot write " + tmp + ": " + std::strerror(errno);
        // rename replaces an existing file in one step. If the archive holds a file name twice,
        // the later entry wins and both are counted in result.entries.
        if (error.empty() && ::rename(tmp.c_str(), e.path.c_str()) != 0)
            error = "cannot write " + e.path + ": " + std::strerror(errno);
        if (!error.empty()) {
            ::unlink(tmp.c_str());
            return fail(error);
        }
        ++result.entries;
        report(written, n + 1);
    }
    result.ok = true;
    result.bytes = written;
    if (progress)
        progress(1.0f);
    return result;
}

// The job is shared between the caller and the queued work, so either may let go first. Dropping
// the pointer does not stop the extraction; setting cancel does.
std::shared_ptr<Zip::Job> Zip::ExtractAsync(const std::string& zipPath, const std::string& destDir,
                                            const Limits& limits, Progress progress) {
    auto job = std::make_shared<Job>();
    // The strings and limits are captured by value, since the caller's may be gone by the time a
    // worker starts.
    auto work = [job, zipPath, destDir, limits, progress = std::move(progress)] {
        Result r = Extract(zipPath, destDir, limits,
                           [&](float f) {
                               job->progress.store(f);
                               if (progress)
                                   progress(f);
                           },
                           &job->cancel);
        job->result = std::move(r);
        job->failed.store(!job->result.ok);
        // result is a plain field, so this atomic store is what makes it visible to a thread that
        // reads done as true. Storing done earlier would let that thread race with the assignment.
        job->done.store(true);
    };
    // A pool that is shutting down refuses the work. The job is then finished here as failed, so a
    // caller polling done does not wait forever.
    if (!ThreadPool::Shared().Enqueue(work)) {
        job->result = fail("no worker thread to extract " + zipPath);
        job->failed.store(true);
        job->done.store(true);
    }
    return job;
}

Zip::Result Zip::Create(const std::string& zipPath, const std::vector<std::string>& paths) {
    // Name -> source path, files only; folders contribute their content.
    std::map<std::string, std::string> files;
    // Given folders get an entry of their own, so an empty one still appears in the archive.
    std::vector<std::string> folders;
    std::error_code ec;
    for (const std::string& p : paths) {
        fs::path src(p);
        std::string name = src.filename().string();
        // A trailing slash leaves the file name empty: "a/b/" gives "", and its parent path "a/b"
        // then supplies "b".
        if (name.empty())
            name = src.parent_path().filename().string();
        if (name.empty() || name == "." || name == "..")
            return fail("cannot pack " + p);
        fs::file_status st = fs::status(src, ec);
        if (fs::is_directory(st)) {
            for (const std::string& rel : Files::ListRecursive(p)) {
                std::string entry = name + "/" + rel;
                // emplace keeps the existing element and reports false on a clash, so a second
                // source cannot silently replace the first.
                if (!files.emplace(entry, (src / rel).string()).second)
                    return fail("two items named " + entry);
            }
            folders.push_back(name + "/");
        } else if (fs::is_regular_file(st)) {
            if (!files.emplace(name, p).second)
                return fail("two items named " + name);
        } else {
            return fail("cannot pack " + p + ": not a file or folder");
        }
    }

    // A bare name such as "out.zip" has an empty parent path and needs no folder, so a false
    // return is ignored in that case.
    if (!Files::CreateDirectories(fs::path(zipPath).parent_path().string()) &&
        !fs::path(zipPath).parent_path().empty())
        return fail("cannot create folder for " + zipPath);
    // libzip writes to a temporary file of its own and renames it at zip_close.
    Archive archive;
    int err = 0;
    archive.za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive.za)
        return fail("cannot create zip " + zipPath + ": " + openError(err));

    Result result;
    for (const std::string& f : folders) {
        if (zip_dir_add(archive.za, f.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return fail(std::string("cannot add ") + f + ": " + zip_strerror(archive.za));
        ++result.entries;
    }
    // The map yields names in sorted order, so the order of file entries does not depend on the
    // order of paths.
    for (const auto& [name, src] : files) {
        auto size = Files::FileSize(src);
        // This only describes the source; libzip reads the contents at zip_close, so the files
        // must stay in place until then. The byte count uses the size seen now, or 0 if it is
        // unavailable.
        zip_source_t* source = zip_source_file(archive.za, src.c_str(), 0, 0);
        if (!source)
            return fail("cannot read " + src + ": " + zip_strerror(archive.za));
        // libzip takes over the source only when the add succeeds, so on failure it must be freed
        // here.
        if (zip_file_add(archive.za, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return fail("cannot add " + name + ": " + zip_strerror(archive.za));
        }
        ++result.entries;
        result.bytes += size.value_or(0);
    }
    // Compression and writing happen in this call, so disk errors show up here. On failure the
    // handle stays open and Archive discards it.
    if (zip_close(archive.za) != 0)
        return fail("cannot write zip " + zipPath + ": " + zip_strerror(archive.za));
    // A successful close has freed the handle; leaving it set would make the destructor discard it
    // again.
    archive.za = nullptr;
    result.ok = true;
    return result;
}

} // namespace Engine
