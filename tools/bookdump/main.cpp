// bookdump: prints a BOR, LZF-compressed BOR, BinMsg, CBOR, binary-plist or JSON
// file as tagged JSON (the text bookc reads back to the same tree).
// Usage: bookdump [--bor|--lzf|--binmsg|--cbor|--plist|--json] FILE   ("-" reads stdin)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/formats/BOR.h"
#include "foundation/formats/BinMsg.h"
#include "foundation/formats/BinaryPlist.h"
#include "foundation/formats/Cbor.h"
#include "foundation/formats/JSON.h"
#include "foundation/formats/Lzf.h"
#include "tools/bookc/TaggedJson.h"

namespace {

// Auto stands for "not decided yet"; main resolves it before decoding.
enum class Format { Auto, Bor, Lzf, BinMsg, Cbor, Plist, Json };

int Usage() {
  std::fprintf(stderr,
               "usage: bookdump [--bor|--lzf|--binmsg|--cbor|--plist|--json] FILE\n"
               "  Prints FILE (\"-\" for stdin) as tagged JSON. Without a format option the\n"
               "  format comes from the file name (.data .bor / .datalzf .borlzf / .binmsg and\n"
               "  prefs-*.txt / .cbor / .plist / .json), else from the content.\n");
  return 2;
}

// A string shorter than the suffix fails the size test first, which keeps the subtraction from
// wrapping below zero.
bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Only the part after the last slash is looked at, so that the prefs prefix is tested on the file
// name: /tmp/prefs-main.txt gives BinMsg, while notes.txt and "-" give Auto and leave the choice
// to the content.
Format FromName(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  if (EndsWith(base, ".datalzf") || EndsWith(base, ".borlzf") || EndsWith(base, ".lzf")) return Format::Lzf;
  if (EndsWith(base, ".data") || EndsWith(base, ".bor")) return Format::Bor;
  if (EndsWith(base, ".binmsg") || (base.rfind("prefs", 0) == 0 && EndsWith(base, ".txt"))) return Format::BinMsg;
  if (EndsWith(base, ".cbor")) return Format::Cbor;
  if (EndsWith(base, ".plist")) return Format::Plist;
  if (EndsWith(base, ".json")) return Format::Json;
  return Format::Auto;
}

// Guesses from the leading bytes and never returns Auto, so main has a decoder after this call. It
// never returns Lzf either: a compressed document is recognised only by its name or by --lzf.
Format FromContent(const std::vector<uint8_t>& b) {
  if (b.size() >= 8 && std::memcmp(b.data(), "bplist00", 8) == 0) return Format::Plist;
  // JSON may start with blanks, so these are skipped for this one test; the tests after it look at
  // fixed positions from the first byte again.
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  if (i < b.size() && (b[i] == '{' || b[i] == '[')) return Format::Json;
  // This has to come before the BOR test: a file that starts with 0x00 and also has zeros in bytes
  // 2 to 5 is taken as BinMsg.
  if (b.size() >= 7 && b[2] == 0 && b[3] == 0 && b[4] == 0 && b[5] == 0) return Format::BinMsg;
  if (!b.empty() && b[0] == 0x00) return Format::Bor;
  // What matches nothing ends up here, an empty input included, and the CBOR decoder then has the
  // say on it.
  return Format::Cbor;
}

// Names the format for the general error message in main; the handlers for the specific error
// types do not use it.
const char* Name(Format f) {
  switch (f) {
    case Format::Bor: return "BOR";
    case Format::Lzf: return "LZF";
    case Format::BinMsg: return "BinMsg";
    case Format::Cbor: return "CBOR";
    case Format::Plist: return "binary plist";
    case Format::Json: return "JSON";
    default: return "?";
  }
}

// The decoder reports through the offset: npos means that the text was accepted, and another value
// is where reading stopped. That is turned into an exception here so that main handles JSON like
// the other formats. The view does not copy, so bytes must outlive the decoding.
Value DecodeJson(const std::vector<uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  Value v = NuvoraWerk::Prefs::JSON::Decode(text, at);
  if (at != std::string_view::npos)
    throw std::runtime_error("malformed text, reading stopped at byte offset " + std::to_string(at));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // When several format options are given, the last one wins.
  Format format = Format::Auto;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--bor") format = Format::Bor;
    else if (a == "--lzf") format = Format::Lzf;
    else if (a == "--binmsg") format = Format::BinMsg;
    else if (a == "--cbor") format = Format::Cbor;
    else if (a == "--plist") format = Format::Plist;
    else if (a == "--json") format = Format::Json;
    else if (a == "-h" || a == "--help") { Usage(); return 0; }
    else if (a.size() > 1 && a[0] == '-') { std::fprintf(stderr, "bookdump: unknown option %s\n", a.c_str()); return Usage(); }
    else if (path.empty()) path = a;
    else return Usage();
  }
  if (path.empty()) return Usage();

  std::vector<uint8_t> bytes;
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    std::string s = ss.str();
    bytes.assign(s.begin(), s.end());
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bookdump: %s: cannot read: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An explicit option beats the file name, and the name beats the content. Thus --cbor x.json is
  // decoded as CBOR, and only a name without a known ending has its bytes examined.
  if (format == Format::Auto) format = FromName(path);
  if (format == Format::Auto) format = FromContent(bytes);

  try {
    Value v;
    switch (format) {
      case Format::Bor: v = BOR::Decode(bytes); break;
      // Two steps, and either can fail: the stream is unpacked first, then the result is decoded
      // as BOR.
      case Format::Lzf: v = BOR::Decode(Lzf::Decompress(bytes)); break;
      case Format::BinMsg: v = BinMsg::Decode(bytes); break;
      case Format::Cbor: v = CBOR::Decode(bytes); break;
      case Format::Plist: v = Plist::Decode(bytes); break;
      case Format::Json: v = DecodeJson(bytes); break;
      case Format::Auto: break;
    }
    // The whole text is built before the first byte is printed, so a file that fails to decode
    // leaves stdout empty.
    std::string text = bookc::ToTaggedJson(v);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const LzfError& e) {
    std::fprintf(stderr, "bookdump: %s: %s\n", path.c_str(), e.what());
  } catch (const BorError& e) {
    std::fprintf(stderr, "bookdump: %s: %s\n", path.c_str(), e.what());
  } catch (const BinMsg::DecodeError& e) {
    std::fprintf(stderr, "bookdump: %s: BinMsg: %s (byte offset %zu)\n", path.c_str(), e.what(), e.offset());
  } catch (const CBOR::DecodeError& e) {
    std::fprintf(stderr, "bookdump: %s: CBOR: %s (byte offset %zu)\n", path.c_str(), e.what(), e.offset());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bookdump: %s: %s: %s\n", path.c_str(), Name(format), e.what());
  }
  return 1;
}
