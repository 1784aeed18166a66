// bookc: compiles a tagged-JSON book source into a BOR document, raw or as an
// LZF stream.  Usage: bookc [--lzf] [-o OUT] SRC.json   ("-" reads stdin / writes stdout)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "tools/bookc/TaggedJson.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bookc [--lzf] [-o OUT] SRC.json\n"
               "  Compiles SRC (tagged JSON; \"-\" for stdin) into a BOR document.\n"
               "  --lzf   write one raw LZF stream of the document\n"
               "  -o OUT  output file (\"-\" for stdout); default out.data, or out.datalzf with --lzf\n");
  return 2;
}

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
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    error = ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool lzf = false;
  std::string outPath, srcPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lzf") {
      lzf = true;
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
  if (outPath.empty()) outPath = lzf ? "out.datalzf" : "out.data";

  std::string text;
  if (!ReadAll(srcPath, text)) {
    std::fprintf(stderr, "bookc: %s: cannot read: %s\n", srcPath.c_str(), std::strerror(errno));
    return 1;
  }
  try {
    Value tree = bookc::FromTaggedJson(text);
    std::vector<uint8_t> bytes = BOR::Encode(tree);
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
