// bookc: compiles a tagged-JSON book source into a BOR document, raw or as an
// LZF stream.  Usage: bookc [--lzf] [-o OUT] SRC.json   ("-" reads stdin / writes stdout)
// bookc --check SRC.json compiles the source into a scratch folder beside its files/ and has
// picturebook check that folder: the player itself says what it would make of the book.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "tools/bookc/TaggedJson.h"

namespace {

// Returns 2 so that callers can end with return Usage(); main drops that value for --help and
// exits with 0 instead.
int Usage() {
  std::fprintf(stderr,
               "usage: bookc [--lzf] [-o OUT] SRC.json\n"
               "       bookc --check [--lzf] [-o OUT] SRC.json\n"
               "  Compiles SRC (tagged JSON; \"-\" for stdin) into a BOR document.\n"
               "  --lzf   write one raw LZF stream of the document\n"
               "  -o OUT  output file (\"-\" for stdout); default out.data, or out.datalzf with --lzf\n"
               "  --check check the book (SRC and the files/ folder beside it) with picturebook --check;\n"
               "          with -o it is then written only when the check finds no error. The player is\n"
               "          $PICTUREBOOK, else the one of this build\n");
  return 2;
}

// Reads the whole input into out, from stdin for "-" and otherwise as binary, so that no byte is
// translated. False means the input could not be opened or broke while being read; an empty file
// is a success with empty text.
bool ReadAll(const std::string& path, std::string& out) {
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    out = ss.str();
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target and renames into place, so a failed run leaves no half file.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  if (path == "-") {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  // The process id keeps two runs writing the same target apart: out.data becomes out.data.tmp4242
  // in process 4242. Staying in the target's folder keeps the rename within one file system, where
  // it replaces the old file in one step.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only here; the state is
    // therefore tested after the close and not after the write.
    out.close();
    if (!out) {
      error = "write failed";
      std::filesystem::remove(tmp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // The message is taken first because the remove below reuses ec and would overwrite it.
    error = ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// The picturebook to check with: $PICTUREBOOK, else the one beside this bookc (installed) or in
// the build tree's app/ folder, else the first on PATH.
std::string FindPlayer(const char* argv0) {
  // An empty PICTUREBOOK counts as unset.
  if (const char* env = std::getenv("PICTUREBOOK"); env && *env) return env;
  std::error_code ec;
  // The link names the running binary even when bookc was found through PATH and argv[0] is a bare
  // name; argv[0] serves only when the link cannot be read.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  const std::filesystem::path dir = self.parent_path();
  // For a bookc at /b/tools/bookc this tries /b/tools/picturebook and then /b/app/picturebook, and
  // takes the first that may be executed.
  for (const auto& candidate : {dir / "picturebook", dir.parent_path() / "app" / "picturebook"})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  // A name without a slash makes posix_spawnp in Check search PATH.
  return "picturebook";
}

// Runs the check on a scratch book folder: the compiled index and links to the source's files.
int Check(const std::string& srcPath, const std::vector<uint8_t>& index, const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // mkdtemp replaces the six X characters in place, so scratch holds the real folder name only
  // after the call.
  std::string scratch = (fs::temp_directory_path(ec) / "bookc-check-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) {
    std::fprintf(stderr, "bookc: cannot make a scratch folder: %s\n", std::strerror(errno));
    return 2;
  }
  // Removes the scratch folder on each way out of Check, exceptions included. remove_all deletes
  // symbolic links without following them, so the book's own files stay.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(dir, e);
    }
  } cleanup{scratch};
  std::string error;
  // The index goes in uncompressed under the name out.data, whatever --lzf says, because main
  // compresses only after the check. It is written before the links, so an entry of files/ also
  // named out.data fails to link and does not replace it.
  if (!WriteAll(scratch + "/out.data", index, error)) {
    std::fprintf(stderr, "bookc: %s: cannot write: %s\n", scratch.c_str(), error.c_str());
    return 2;
  }
  // The path must be absolute: a relative link target would be resolved from the scratch folder
  // and not from the current one. For books/a/src.json this is the absolute form of books/a/files.
  const fs::path files = fs::absolute(fs::path(srcPath).parent_path() / "files", ec);
  if (fs::is_directory(files, ec)) {
    for (const fs::directory_entry& e : fs::directory_iterator(files, ec)) {
      // Each link has its own error code, so one that fails is passed over and the loop goes on.
      std::error_code linkError;
      fs::create_symlink(e.path(), fs::path(scratch) / e.path().filename(), linkError);
    }
  }
  const std::string player = FindPlayer(argv0);
  std::vector<std::string> args = {player, "--check", scratch};
  // These pointers reach into the strings of args, which must not change or go away before the
  // spawn. The null at the end marks the end of the argument list.
  std::vector<char*> argvs;
  for (std::string& a : args) argvs.push_back(a.data());
  argvs.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns its error number and does not promise to set errno, hence strerror(rc).
  if (int rc = ::posix_spawnp(&pid, player.c_str(), nullptr, nullptr, argvs.data(), environ); rc != 0) {
    std::fprintf(stderr, "bookc: cannot run %s: %s (set PICTUREBOOK to the player)\n", player.c_str(),
                 std::strerror(rc));
    return 2;
  }
  int status = 0;
  // A signal can interrupt the wait while the player still runs, so EINTR only means waiting
  // again.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 2;
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "bookc: %s did not finish the check\n", player.c_str());
    return 2;
  }
  // The player's own exit status goes back to main unchanged; the 2 returned earlier stands for a
  // check that could not be carried out.
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  bool lzf = false;
  bool check = false;
  std::string outPath, srcPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lzf") {
      lzf = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "-o") {
      if (++i >= argc) return Usage();
      outPath = argv[i];
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-' ) {
      std::fprintf(stderr, "bookc: unknown option %s\n", a.c_str());
      return Usage();
    } else if (srcPath.empty()) {
      srcPath = a;
    } else {
      return Usage();
    }
  }
  if (srcPath.empty()) return Usage();
  // This must be noted before the default name is filled in, as afterwards an explicit -o can no
  // longer be told from the default.
  const bool writeAfterCheck = !outPath.empty();
  if (outPath.empty()) outPath = lzf ? "out.datalzf" : "out.data";

  std::string text;
  if (!ReadAll(srcPath, text)) {
    std::fprintf(stderr, "bookc: %s: cannot read: %s\n", srcPath.c_str(), std::strerror(errno));
    return 1;
  }
  try {
    Value tree = bookc::FromTaggedJson(text);
    std::vector<uint8_t> bytes = BOR::Encode(tree);
    if (check) {
      if (srcPath == "-") {
        std::fprintf(stderr, "bookc: --check needs a source file (its files/ folder is beside it)\n");
        return 2;
      }
      const int status = Check(srcPath, bytes, argv[0]);
      // A non-zero status ends the run before anything is written, and so does a good check
      // without -o. With -o and status 0 the code goes on to the normal write.
      if (status != 0 || !writeAfterCheck) return status;
    }
    if (lzf) bytes = Lzf::Compress(bytes);
    std::string error;
    if (!WriteAll(outPath, bytes, error)) {
      std::fprintf(stderr, "bookc: %s: cannot write: %s\n", outPath.c_str(), error.c_str());
      return 1;
    }
  } catch (const bookc::TaggedJsonError& e) {
    std::fprintf(stderr, "bookc: %s: %s\n", srcPath.c_str(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bookc: %s: %s\n", srcPath.c_str(), e.what());
    return 1;
  }
  return 0;
}
