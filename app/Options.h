#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of picturebook.
struct Options {
    bool headless = false;
    bool nullRenderer = false;
    bool report = false;
    bool acceptPrivacy = false;  // record the privacy consent, as the prompt's button does         // print what the book holds once it has opened (for book makers)
    int frames = -1;             // -1: run until the window is closed
    int width = 1024;
    int height = 768;
    std::string screenshot;      // written after the last frame
    std::string book;            // a book folder; empty: the packaged book
    std::string script;          // timed steps of a headless run (see Script.h)
    std::string probe;           // connectivity probe address (HTTP 204 = online); empty: offline
    std::string analytics;       // analytics base address ending in "/api/"; empty: analytics off
    std::string platform = "android";  // the platform word every service sends
    std::string check;           // a book folder to check instead of showing a book
    std::string store;           // store server base address; empty: nothing of the store runs
    std::string timeService;     // the time service's address; empty: the store's address
    std::string storeName = "01-single";  // the store identifier this edition sends
    std::string accessKey;       // from PICTUREBOOK_ACCESS_KEY only (never a command-line word)
    bool developer = false;      // the book makers' scene instead of the edition
    std::string buildServer;     // the book makers' build server; none built in
    std::string ads;             // where the advertising documents lie; empty: no promotion

    // Parses args (without the program name). Returns an error text for bad input.
    static std::optional<std::string> Parse(const std::vector<std::string>& args, Options& out);
    // Defaults from PICTUREBOOK_PROBE_URL, PICTUREBOOK_ANALYTICS, PICTUREBOOK_PLATFORM,
    // PICTUREBOOK_STORE, PICTUREBOOK_STORE_NAME, PICTUREBOOK_TIME_SERVICE and
    // PICTUREBOOK_BUILD_SERVER, PICTUREBOOK_ADS and PICTUREBOOK_ACCEPT_PRIVACY (1) (the command line
    // wins), and the store access key from PICTUREBOOK_ACCESS_KEY.
    // Returns an error text for a bad value.
    static std::optional<std::string> ApplyEnvironment(Options& out);
    static std::optional<std::string> CheckAnalyticsUrl(const std::string& url);
    static std::optional<std::string> CheckPlatform(const std::string& word);
    // An http or https address with a host, no spaces, query or fragment.
    static std::optional<std::string> CheckWebUrl(const std::string& option, const std::string& url);
    static std::optional<std::string> CheckStoreUrl(const std::string& url);
    static std::optional<std::string> CheckStoreName(const std::string& name);
    static const char* Usage();
};
