#include "app/Options.h"

#include <charconv>

namespace {

bool ParseInt(const std::string& text, int min, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min) return false;
    out = value;
    return true;
}

}  // namespace

std::optional<std::string> Options::Parse(const std::vector<std::string>& args, Options& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)what;
            return args[++i];
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--null-renderer") {
            out.nullRenderer = true;
            out.headless = true;
        } else if (a == "--report") {
            out.report = true;
        } else if (a == "--frames") {
            auto v = next("--frames");
            if (!v || !ParseInt(*v, 1, out.frames)) return "--frames needs a whole number of at least 1";
        } else if (a == "--size") {
            auto v = next("--size");
            auto x = v ? v->find('x') : std::string::npos;
            if (x == std::string::npos || !ParseInt(v->substr(0, x), 16, out.width) ||
                !ParseInt(v->substr(x + 1), 16, out.height))
                return "--size needs WIDTHxHEIGHT, each at least 16";
        } else if (a == "--screenshot") {
            auto v = next("--screenshot");
            if (!v || v->empty()) return "--screenshot needs a file name";
            out.screenshot = *v;
        } else if (a == "--book") {
            auto v = next("--book");
            if (!v || v->empty()) return "--book needs a folder";
            out.book = *v;
        } else if (a == "--script") {
            auto v = next("--script");
            if (!v || v->empty()) return "--script needs a file name";
            out.script = *v;
        } else if (a == "--check") {
            auto v = next("--check");
            if (!v || v->empty()) return "--check needs a folder";
            out.check = *v;
            out.nullRenderer = true;
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            return std::string();
        } else {
            return "unknown option: " + a;
        }
    }
    // A script runs as long as its steps need unless --frames asks for more.
    if (!out.screenshot.empty() && out.frames < 0 && out.script.empty()) out.frames = 1;
    return std::nullopt;
}

const char* Options::Usage() {
    return "usage: picturebook [--book DIR] [--assets DIR] [--headless] [--null-renderer]\n"
           "                   [--frames N] [--size WxH] [--screenshot FILE] [--script FILE] [--report]\n"
           "       picturebook --check DIR   (checks a book folder; exit 1 on any error)\n"
           "script lines: frame N next | frame N previous | frame N tap X Y | frame N screenshot FILE\n"
           "              | frame N drag X1 Y1 X2 Y2 FRAMES\n"
           "(frames from 0 after the book opens; X Y are pixels from the top left; a drag presses at\n"
           "X1 Y1, moves straight to X2 Y2 over FRAMES frames and releases on the frame after)\n";
}
