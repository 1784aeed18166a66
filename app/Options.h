#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of picturebook.
struct Options {
    bool headless = false;
    bool nullRenderer = false;
    bool report = false;         // print what the book holds once it has opened (for book makers)
    int frames = -1;             // -1: run until the window is closed
    int width = 1024;
    int height = 768;
    std::string screenshot;      // written after the last frame
    std::string book;            // a book folder; empty: the packaged book
    std::string script;          // timed steps of a headless run (see Script.h)
    std::string check;           // a book folder to check instead of showing a book

    // Parses args (without the program name). Returns an error text for bad input.
    static std::optional<std::string> Parse(const std::vector<std::string>& args, Options& out);
    static const char* Usage();
};
