/*
 * Turns environment variables and command-line words into the fields of one Options object.
 * ApplyEnvironment has to run before Parse on the same object, as main does, because whichever
 * writes a field last wins. Both report success as nullopt and stop at the first bad value with an
 * error text, leaving the fields set before it in place. The Check functions are shared by the two
 * routes, so an address or name meets the same rule whichever way it arrives. They only judge a
 * text and store nothing.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <initializer_list>

#include "store/client/StoreSettings.h"

namespace {

// Accepts a text only if the whole of it is a decimal number that fits an int and is at least min.
// from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. On failure out keeps
// its old value.
bool ParseInt(const std::string& text, int min, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses leftovers: "12px" parses as 12 but stops at 'p'. A number too large for
    // int shows up in ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < min) return false;
    out = value;
    return true;
}

}  // namespace

std::optional<std::string> Options::CheckAnalyticsUrl(const std::string& url) {
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    // Without "//" in the text this sum wraps round to a meaningless index, so hostStart may be
    // used only once web is known to be true.
    const std::size_t hostStart = url.find("//") + 2;
    const bool hasHost = web && url.size() > hostStart && url[hostStart] != '/';
    // The size test keeps the subtraction from wrapping on texts shorter than five characters.
    const bool apiPath = url.size() >= 5 && url.compare(url.size() - 5, 5, "/api/") == 0;
    bool clean = true;
    // Lets through visible ASCII only, so spaces, control characters and any UTF-8 byte are
    // refused. The unsigned type matters: bytes from 0x80 up could be negative as plain char.
    for (unsigned char c : url) clean = clean && c > 0x20 && c < 0x7f;
    if (!web || !hasHost || !apiPath || !clean || url.find('?') != std::string::npos || url.find('#') != std::string::npos)
        return "--analytics needs an http or https address whose path ends in /api/";
    return std::nullopt;
}

// The option's name is a parameter because several options share this rule and the error text has
// to open with the right one. Unlike the store's rule, a trailing slash is allowed here.
std::optional<std::string> Options::CheckWebUrl(const std::string& option, const std::string& url) {
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const std::size_t hostStart = url.find("//") + 2;
    const bool hasHost = web && url.size() > hostStart && url[hostStart] != '/';
    bool clean = true;
    for (unsigned char c : url) clean = clean && c > 0x20 && c < 0x7f;
    if (!web || !hasHost || !clean || url.find('?') != std::string::npos || url.find('#') != std::string::npos)
        return option + " needs an http or https address";
    return std::nullopt;
}

std::optional<std::string> Options::CheckPlatform(const std::string& word) {
    // An empty word has to be refused here, since the loop below would run zero times and let it
    // pass.
    bool ok = !word.empty() && word.size() <= 32;
    // isalnum is undefined for negative values other than EOF, hence the unsigned char.
    for (unsigned char c : word) ok = ok && (std::isalnum(c) || c == '_' || c == '-');
    if (!ok) return "--platform needs one word of letters, digits, '_' or '-'";
    return std::nullopt;
}

std::optional<std::string> Options::CheckStoreUrl(const std::string& url) {
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const std::size_t hostStart = url.find("//") + 2;
    const bool hasHost = web && url.size() > hostStart && url[hostStart] != '/';
    bool clean = true;
    for (unsigned char c : url) clean = clean && c > 0x20 && c < 0x7f;
    // back() needs a non-empty text. The host test stands before it in the chain, so an empty url
    // has already been refused when back() would be reached.
    if (!web || !hasHost || !clean || url.back() == '/' || url.find('?') != std::string::npos ||
        url.find('#') != std::string::npos)
        return "--store needs an http or https address without a trailing slash";
    return std::nullopt;
}

std::optional<std::string> Options::CheckStoreName(const std::string& name) {
    if (!VodoZadud::StoreSettings::IsValidStoreName(name))
        return "--store-name needs two digits, a hyphen and six letters or digits (like 01-single)";
    return std::nullopt;
}

namespace {

// A variable that sets a text option once its value passes the option's check (none: any text).
struct TextVariable {
    const char* name;
    // A pointer to member names a field without tying it to an object, so ApplyText can write the
    // same table row into whichever Options it is given.
    std::string Options::*field;
    std::optional<std::string> (*check)(const std::string&);
};

// A table row holds a plain function taking just the value, so these two wrappers fix the option
// name that CheckWebUrl also wants.
std::optional<std::string> CheckTimeService(const std::string& url) { return Options::CheckWebUrl("--time-service", url); }
std::optional<std::string> CheckAds(const std::string& url) { return Options::CheckWebUrl("--ads", url); }

// Sets each variable that is there and not empty; the first that fails its check is the error.
std::optional<std::string> ApplyText(std::initializer_list<TextVariable> variables, Options& out) {
    for (const TextVariable& variable : variables) {
        const char* v = std::getenv(variable.name);
        // A variable set to nothing counts as unset: an empty PICTUREBOOK_PLATFORM leaves
        // "android" in place instead of failing the check.
        if (!v || !*v) continue;
        if (variable.check) {
            // The variable's name goes in front because the check's text speaks of the
            // command-line option: a bad platform reads "PICTUREBOOK_PLATFORM: --platform needs
            // one word...".
            if (auto error = variable.check(v)) return std::string(variable.name) + ": " + *error;
        }
        // The member access binds tighter than .*, so this reads as out.*(variable.field).
        out.*variable.field = v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Options::ApplyEnvironment(Options& out) {
    if (auto error = ApplyText({{"PICTUREBOOK_STORE", &Options::store, &CheckStoreUrl},
                                {"PICTUREBOOK_STORE_NAME", &Options::storeName, &CheckStoreName}},
                               out))
        return error;
    // The key is never echoed back in an error.
    if (const char* v = std::getenv("PICTUREBOOK_ACCESS_KEY"); v && *v) {
        const std::string key = v;
        // The length must be exactly 16. The loop below can only turn ok to false, so a wrong
        // length stays wrong.
        bool ok = key.size() == 16;
        for (unsigned char c : key) ok = ok && std::isalnum(c);
        if (!ok) return "PICTUREBOOK_ACCESS_KEY needs 16 letters and digits";
        out.accessKey = key;
    }
    if (auto error = ApplyText({{"PICTUREBOOK_PROBE_URL", &Options::probe, nullptr},
                                {"PICTUREBOOK_ANALYTICS", &Options::analytics, &CheckAnalyticsUrl},
                                {"PICTUREBOOK_PLATFORM", &Options::platform, &CheckPlatform},
                                {"PICTUREBOOK_TIME_SERVICE", &Options::timeService, &CheckTimeService},
                                {"PICTUREBOOK_BUILD_SERVER", &Options::buildServer, &CheckStoreUrl},
                                {"PICTUREBOOK_ADS", &Options::ads, &CheckAds}},
                               out))
        return error;
    if (const char* v = std::getenv("PICTUREBOOK_ACCEPT_PRIVACY"); v && *v) {
        if (std::string(v) != "1" && std::string(v) != "0") return "PICTUREBOOK_ACCEPT_PRIVACY: must be 1 or 0";
        // "0" is an explicit false, while an unset or empty variable leaves the field alone.
        // --accept-privacy can still turn it on afterwards, but no option turns it off.
        out.acceptPrivacy = std::string(v) == "1";
    }
    return std::nullopt;
}

// Words are taken left to right and a repeated option overwrites its earlier value.
std::optional<std::string> Options::Parse(const std::vector<std::string>& args, Options& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the word after the option and moves i onto it, so the loop does not read the
        // value as an option. Whatever follows is taken, even if it looks like an option: "--book
        // --headless" names a folder called "--headless".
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
        } else if (a == "--accept-privacy") {
            out.acceptPrivacy = true;
        } else if (a == "--report") {
            out.report = true;
        } else if (a == "--frames") {
            auto v = next("--frames");
            // The minimum of 1 keeps negative numbers free to mean that no frame count was given,
            // which the last step of Parse and main both test for.
            if (!v || !ParseInt(*v, 1, out.frames)) return "--frames needs a whole number of at least 1";
        } else if (a == "--size") {
            auto v = next("--size");
            // A missing value is folded into npos, so one test covers both "no value" and "no x".
            // For "800x600" x is 3, giving "800" and "600"; "800x600x2" fails because "600x2" is
            // not a whole number.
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
        } else if (a == "--probe") {
            auto v = next("--probe");
            if (!v || v->empty()) return "--probe needs a URL";
            out.probe = *v;
        } else if (a == "--analytics") {
            auto v = next("--analytics");
            if (!v) return "--analytics needs an address";
            if (auto error = CheckAnalyticsUrl(*v)) return error;
            out.analytics = *v;
        } else if (a == "--platform") {
            auto v = next("--platform");
            if (!v) return "--platform needs a word";
            if (auto error = CheckPlatform(*v)) return error;
            out.platform = *v;
        } else if (a == "--check") {
            auto v = next("--check");
            if (!v || v->empty()) return "--check needs a folder";
            out.check = *v;
            out.nullRenderer = true;
            out.headless = true;
        } else if (a == "--time-service") {
            auto v = next("--time-service");
            if (!v) return "--time-service needs an address";
            // a still refers to the option word although next has moved i, so it supplies the name
            // for the error text.
            if (auto error = CheckWebUrl(a, *v)) return error;
            out.timeService = *v;
        } else if (a == "--store") {
            auto v = next("--store");
            if (!v) return "--store needs an address";
            if (auto error = CheckStoreUrl(*v)) return error;
            out.store = *v;
        } else if (a == "--store-name") {
            auto v = next("--store-name");
            if (!v) return "--store-name needs a name";
            if (auto error = CheckStoreName(*v)) return error;
            out.storeName = *v;
        } else if (a == "--ads") {
            auto v = next("--ads");
            if (!v) return "--ads needs an address";
            if (auto error = CheckWebUrl(a, *v)) return error;
            out.ads = *v;
        } else if (a == "--developer") {
            out.developer = true;
        } else if (a == "--build-server") {
            auto v = next("--build-server");
            if (!v) return "--build-server needs an address";
            // CheckStoreUrl's own message names --store, so only the fact that it failed is used
            // and the text is written anew.
            if (CheckStoreUrl(*v)) return "--build-server needs an http or https address without a trailing slash";
            out.buildServer = *v;
        } else if (a == "--help" || a == "-h") {
            // An empty error text is the signal for help: main then prints the usage to stdout and
            // exits with 0. Every real error therefore has to be non-empty. Words after --help are
            // not looked at.
            return std::string();
        } else {
            return "unknown option: " + a;
        }
    }
    // A script runs as long as its steps need unless --frames asks for more.
    if (!out.screenshot.empty() && out.frames < 0 && out.script.empty()) out.frames = 1;
    return std::nullopt;
}

// Returns a string literal, so the caller has nothing to free. main prints it to stdout for help
// and to stderr after a bad option.
const char* Options::Usage() {
    return "usage: picturebook [--book DIR] [--assets DIR] [--headless] [--null-renderer]\n"
           "                   [--frames N] [--size WxH] [--screenshot FILE] [--script FILE] [--report]\n"
           "                   [--probe URL] [--analytics URL] [--platform WORD]\n"
           "                   [--store URL] [--store-name NAME] [--time-service URL] [--accept-privacy]\n"
           "                   [--ads URL]\n"
           "                   [--developer [--build-server URL]]\n"
           "--probe URL       a connectivity probe that answers HTTP 204 when online (also\n"
           "                  PICTUREBOOK_PROBE_URL); none built in: without it the app reads offline\n"
           "--analytics URL   send usage events to this analytics server (path ending in /api/;\n"
           "                  also PICTUREBOOK_ANALYTICS); without it analytics stay off\n"
           "--platform WORD   the platform word sent to servers (default android; also\n"
           "                  PICTUREBOOK_PLATFORM)\n"
           "--store URL       the store server's base address (also PICTUREBOOK_STORE); none built in:\n"
           "                  without it nothing of the store runs. The access key comes from the\n"
           "                  build or PICTUREBOOK_ACCESS_KEY; without one the store client stays off\n"
           "--store-name NAME the store identifier sent to the store (default 01-single; also\n"
           "                  PICTUREBOOK_STORE_NAME)\n"
           "--time-service URL  the time service the daily gift asks (also PICTUREBOOK_TIME_SERVICE;\n"
           "                  default: the store's address)\n"
           "--ads URL         where the advertising documents lie, KEY.json for each key (also\n"
           "                  PICTUREBOOK_ADS); none built in: without it no promotion shows\n"
           "--accept-privacy  record the consent to the privacy policy, as the first start's prompt\n"
           "                  does (also PICTUREBOOK_ACCEPT_PRIVACY=1)\n"
           "--developer       the book makers' scene: books of the assets folder or of a build server,\n"
           "                  a contents list to jump to any scene, screenshots shared\n"
           "--build-server URL  the build server of --developer, books under /builds/out/ID (also\n"
           "                  PICTUREBOOK_BUILD_SERVER); none built in\n"
           "PICTUREBOOK_CA_FILE  a PEM file of CAs trusted instead of the system's (TLS is always\n"
           "                  verified)\n"
           "       picturebook --check DIR   (checks a book folder; exit 1 on any error)\n"
           "script lines: frame N next | frame N previous | frame N tap X Y | frame N screenshot FILE\n"
           "              | frame N drag X1 Y1 X2 Y2 FRAMES | frame N key escape\n"
           "(frames from 0 after the book opens; X Y are pixels from the top left; a drag presses at\n"
           "X1 Y1, moves straight to X2 Y2 over FRAMES frames and releases on the frame after; a key\n"
           "goes down on frame N and up on the next; escape is the back key)\n";
}
