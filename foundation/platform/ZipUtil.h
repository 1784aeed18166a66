#pragma once

#include <memory>
#include <string>
#include <vector>

// Unpacks a zip archive into a folder and packs files into one. The unpacking stands in for
// the zip plug-in: it blocks until done, refuses hostile entries (Engine::Zip) and reports its
// progress as the message "<destination folder>|<whole percent>" to the method
// "UnzipProgressCallback" of the object named progressReceiver, on the main thread.
// Failures are thrown as std::runtime_error.
class ZipUtil {
public:
    // The plug-in class handle; one exists per Prepare (shared) and per Zip call (its own).
    class Zipper {
    public:
        Zipper();
        ~Zipper();
        Zipper(const Zipper&) = delete;
        Zipper& operator=(const Zipper&) = delete;
        // Blocks until every entry is extracted under location.
        void unzip(const std::string& zipFilePath, const std::string& location);
        void zip(const std::string& zipFileName, const std::vector<std::string>& files);
        // Handles alive right now.
        static int liveCount();
    };

    static inline std::shared_ptr<Zipper> zipper;
    // Object that receives the unpacking progress messages.
    static inline std::string progressReceiver = "AssetsManager";
    static constexpr const char* kProgressMethod = "UnzipProgressCallback";

    static void Prepare();
    static void Unzip(const std::string& zipFilePath, const std::string& location);
    static void Zip(const std::string& zipFileName, const std::vector<std::string>& files);
};
