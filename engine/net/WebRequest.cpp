/*
 * Runs web requests without blocking, on top of libcurl's multi interface, and serves file URLs
 * directly from disk. Send sets up a transfer and hands it to the manager, whose Poll runs in each
 * frame's PreUpdate phase and drives the active transfers. libcurl then calls back with body,
 * headers and progress; once a transfer ends, Poll removes it, OnCurlDone chooses the result and
 * Finish records it and runs the completion callback. The manager keeps raw pointers, so a request
 * must leave its table before it is destroyed, while a life token tells requests whether the
 * manager still exists.
 */
#include "engine/net/WebRequest.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

namespace Engine {
namespace {

// Transfers advance before behaviours update, so Update and the routines see fresh state.
[[maybe_unused]] const bool installed = [] {
    // Runs during static initialisation, so it only registers; the hook itself is added when the
    // callback gets an App. The hook keeps a reference to that App.
    App::RegisterSystem("net", [](App& app) {
        app.AddFrameHook(FramePhase::PreUpdate, [&app] {
            if (WebRequestManager* m = app.Find<WebRequestManager>()) m->Poll();
        });
    });
    return true;
}();

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// Returns a view into the caller's text, so that text must outlive it. Line ends are stripped only
// at the back, where header lines carry them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                          s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool cleanHeaderText(std::string_view s) {
    // The explicit length 3 makes the zero byte part of the set; as a plain C string it would end
    // the set. A line break inside a header would start another header line.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Gives 0 to 15, or -1 for a character that is not a hex digit, so callers test the result before
// using it.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// file:///abs/path or file://localhost/abs/path, percent-decoded, query and fragment dropped.
std::optional<std::string> filePathOf(std::string_view url) {
    std::string_view rest = url.substr(7);
    // Text before the first slash is a host. Only localhost is accepted, and a path must follow
    // it.
    if (!rest.empty() && rest.front() != '/') {
        std::size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!iequals(host, "localhost") || slash == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(slash);
    }
    // Cut before decoding, so that an encoded question mark (%3F) stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both digits must lie inside the text. In "/a%20b" the digits give 2 * 16 + 0 = 32, a
        // space, and i skips them; an incomplete or malformed escape is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && hexValue(rest[i + 1]) >= 0 &&
            hexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // A decoded zero byte would end the path early in system calls that take C strings.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// Loopback addresses never go through a proxy from the environment.
bool isLoopbackUrl(std::string_view url) {
    std::size_t start = url.find("://");
    if (start == std::string_view::npos)
        return false;
    std::string_view rest = url.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // Tested before the cut at the first colon, since an IPv6 address contains colons itself.
    if (rest.rfind("[::1]", 0) == 0)
        return true;
    rest = rest.substr(0, rest.find(':'));
    return iequals(rest, "localhost") || rest.rfind("127.", 0) == 0;
}

void logWarning(const std::string& text) {
    Log::Warning("WebRequest: " + text);
}

} // namespace

// Owns the libcurl objects of one request. The easy handle must have left the multi handle before
// this is destroyed.
struct WebRequest::Curl {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes its detailed message here during the transfer, so the buffer must live as
    // long as the handle.
    char errbuf[CURL_ERROR_SIZE] = {};
    // True from a successful Start until Remove; tells Abort and the destructor whether there is
    // anything to take out.
    bool inMulti = false;

    // The handle goes first because it still refers to the header list.
    ~Curl() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
};


WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}

// Requests are created as shared pointers because awaiting one calls shared_from_this.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<std::uint8_t> body) {
    auto r = std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "POST"));
    r->uploadBody_ = std::move(body);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body) {
    return Post(std::move(url), std::vector<std::uint8_t>(body.begin(), body.end()));
}

// The manager holds a raw pointer to this request and libcurl has it as callback data, so an
// active transfer is detached before members go away. An expired token means the manager has
// already detached it. Any partial download is deleted.
WebRequest::~WebRequest() {
    if (curl_ && curl_->inMulti && !managerAlive_.expired())
        manager_->Remove(*this);
    CloseDownloadFile(false);
}

// Names are unique without regard to case: setting "accept" after "Accept" replaces the value and
// keeps the first spelling. Calls after Send have no effect.
void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (sent_)
        return;
    // A colon in the name would end it early and move the rest into the value.
    if (name.empty() || !cleanHeaderText(name) || !cleanHeaderText(value) ||
        name.find(':') != std::string::npos) {
        logWarning("refused request header with line breaks or a bad name: " + name);
        return;
    }
    for (auto& [n, v] : requestHeaders_) {
        if (iequals(n, name)) {
            v = std::move(value);
            return;
        }
    }
    requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    for (const auto& [n, v] : requestHeaders_)
        if (iequals(n, name))
            return v;
    return std::nullopt;
}

// Both ends are inclusive: 0 and 99 give "bytes=0-99", which is 100 bytes, and without an end
// "bytes=500-" asks for everything from 500 on. It replaces an earlier Range header.
void WebRequest::SetRange(std::uint64_t from, std::optional<std::uint64_t> toInclusive) {
    std::string value = "bytes=" + std::to_string(from) + "-";
    if (toInclusive)
        value += std::to_string(*toInclusive);
    SetRequestHeader("Range", value);
}

// Send copies both values into the handle, so set them before it.
void WebRequest::SetFollowRedirects(bool follow, int maxRedirects) {
    followRedirects_ = follow;
    maxRedirects_ = maxRedirects;
}

void WebRequest::DownloadToFile(std::string path) {
    if (!sent_)
        downloadPath_ = std::move(path);
}

// Set this before the request is done, because only Finish runs the callback and it does so once.
void WebRequest::SetOnComplete(std::function<void(WebRequest&)> onComplete) {
    onComplete_ = std::move(onComplete);
}

// Starts the request at most once. Failures found here end through Finish, so the completion
// callback may run before Send returns.
void WebRequest::Send() {
    if (sent_)
        return;
    sent_ = true;
    if (startsWithNoCase(url_, "file://")) {
        SendFile();
        return;
    }
    if (!startsWithNoCase(url_, "http://") && !startsWithNoCase(url_, "https://")) {
        Finish(Result::ConnectionError, "Unsupported URL: " + url_);
        return;
    }
    // Opened before any network work, so an unwritable path fails without contacting the server.
    if (!downloadPath_.empty() && !OpenDownloadFile()) {
        Finish(Result::DataProcessingError, "Cannot write to file " + downloadPath_ + ": " +
                                                std::strerror(errno));
        return;
    }

    App* app = App::Current();
    if (!app) {
        Finish(Result::ConnectionError, "No App to run the request");
        return;
    }
    WebRequestManager& manager = app->Get<WebRequestManager>();
    manager_ = &manager;
    // The token is kept along with the pointer, since manager_ alone could not show that the
    // manager is gone.
    managerAlive_ = manager.lifeToken();
    curl_ = std::make_unique<Curl>();
    CURL* h = curl_->easy = curl_easy_init();
    if (!h) {
        Finish(Result::ConnectionError, "Cannot create request");
        return;
    }
    curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->errbuf);
    // Stops libcurl from using signals for timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The same limit for redirects, so a server cannot send the request on to another kind of URL.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(maxRedirects_));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (isLoopbackUrl(url_))
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    if (!manager.caFile().empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, manager.caFile().c_str());
    // Seconds become whole milliseconds by rounding: 0.0126 gives 12.6 + 0.5 and so 13. At zero or
    // below no limit is set.
    if (timeout_ > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000.0 + 0.5));

    // The plus turns the lambda into a plain function pointer, which the variadic curl_easy_setopt
    // needs. Returning fewer bytes than were offered makes libcurl stop the transfer.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n,
                                                   void* u) -> std::size_t {
        return static_cast<WebRequest*>(u)->OnBody(d, s * n);
    });
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, +[](char* d, std::size_t s, std::size_t n,
                                                    void* u) -> std::size_t {
        static_cast<WebRequest*>(u)->OnHeaderLine(std::string_view(d, s * n));
        // Reports the whole line as used, even if it was ignored, so that odd headers do not end
        // the transfer.
        return s * n;
    });
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    // Progress callbacks are off by default, and 0 turns them on.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, +[](void* u, curl_off_t dt, curl_off_t dn,
                                                      curl_off_t ut, curl_off_t un) -> int {
        static_cast<WebRequest*>(u)->OnProgress(dt, dn, ut, un);
        // Any other value would abort the transfer.
        return 0;
    });
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);

    if (method_ == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The size is given explicitly because a binary body can contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(uploadBody_.size()));
        // libcurl does not copy this data, so uploadBody_ must stay unchanged until the transfer
        // ends. An empty vector may have a null data pointer, and null would make libcurl ask a
        // read callback for the body instead.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS,
                         uploadBody_.empty() ? "" : reinterpret_cast<const char*>(uploadBody_.data()));
        ulTotal_ = static_cast<std::int64_t>(uploadBody_.size());
    }

    // The caller's headers replace libcurl's; "Expect: 100-continue" would stall small POSTs
    // by a second on servers that do not answer it, so it is never sent unless asked for.
    auto add = [this](const std::string& line) {
        // curl_slist_append copies the text and returns the list head, so the temporary line may
        // go away.
        curl_->headers = curl_slist_append(curl_->headers, line.c_str());
    };
    for (const auto& [n, v] : requestHeaders_)
        add(v.empty() ? n + ";" : n + ": " + v);
    if (!GetRequestHeader("Expect"))
        add("Expect:");
    // Without this libcurl would label the body as form data.
    if (method_ == "POST" && !GetRequestHeader("Content-Type"))
        add("Content-Type: application/octet-stream");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl_->headers);

    // Comes last because the handle must be fully set up. If adding it fails, Start finishes the
    // request right here.
    manager.Start(*this);
}

// Does all its work inside Send and never reaches the manager. A successful read is made to look
// like an HTTP answer with status 200 and a length, so callers can treat both alike.
void WebRequest::SendFile() {
    auto path = filePathOf(url_);
    if (!path) {
        Finish(Result::ConnectionError, "Bad file URL: " + url_);
        return;
    }
    std::string err;
    auto bytes = Files::ReadAll(*path, &err);
    if (!bytes) {
        Finish(Result::ConnectionError, "Cannot read file: " + err);
        return;
    }
    responseCode_ = 200;
    responseHeaders_.emplace_back("Content-Length", std::to_string(bytes->size()));
    // The sizes are taken before the bytes are moved into body_ below.
    downloaded_ = bytes->size();
    dlTotal_ = static_cast<std::int64_t>(bytes->size());
    if (!downloadPath_.empty()) {
        if (!Files::WriteAtomic(downloadPath_, *bytes, &err)) {
            Finish(Result::DataProcessingError, "Cannot write to file: " + err);
            return;
        }
    } else {
        body_ = std::move(*bytes);
    }
    Finish(Result::Success, {});
}

// Also works before Send: sent_ is set so that a later Send does nothing. Finish comes last, as
// its callback may release the request.
void WebRequest::Abort() {
    if (done_)
        return;
    sent_ = true;
    // Detached first, so that libcurl makes no more callbacks into a request that is finished.
    if (curl_ && curl_->inMulti && !managerAlive_.expired())
        manager_->Remove(*this);
    CloseDownloadFile(false);
    Finish(Result::ConnectionError, "Request aborted");
}

// The single end point of a request. The first call wins; done_ is set before the callback, so
// calling Abort from inside it does nothing.
void WebRequest::Finish(Result result, std::string error) {
    if (done_)
        return;
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    if (onComplete_) {
        // Moved to a local first, so the function stays valid while it runs even if it sets a new
        // callback, and whatever it captured is released afterwards.
        auto callback = std::move(onComplete_);
        onComplete_ = nullptr;
        callback(*this);
    }
}

// The body goes to a temporary file, so the real path keeps its old content until
// CloseDownloadFile renames the new file over it.
bool WebRequest::OpenDownloadFile() {
    std::string dir = downloadPath_.substr(0, downloadPath_.find_last_of('/'));
    // "out/a.bin" gives "out". Without a slash the cut leaves the whole file name, and "/a.bin"
    // leaves nothing, so neither creates a directory.
    if (downloadPath_.find('/') != std::string::npos && !dir.empty())
        Files::CreateDirectories(dir);
    tempPath_ = Files::TempSibling(downloadPath_);
    // O_EXCL refuses an existing file instead of overwriting it, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // Cleared so that CloseDownloadFile does not delete a file that was not created here.
        tempPath_.clear();
        return false;
    }
    return true;
}

// Moves the finished download into place, or deletes it when keep is false. It leaves no
// descriptor and no temporary path behind, so further calls do nothing.
void WebRequest::CloseDownloadFile(bool keep) {
    if (fd_ >= 0) {
        // Flushed before the rename, so that the final name does not point at data still missing
        // from the disk.
        if (keep && ::fsync(fd_) != 0)
            keep = false;
        if (::close(fd_) != 0)
            keep = false;
        fd_ = -1;
    }
    if (tempPath_.empty())
        return;
    // On success rename replaces an existing file in one step. On failure writeFailed_ tells
    // OnCurlDone, which tests it after this call.
    if (keep && ::rename(tempPath_.c_str(), downloadPath_.c_str()) != 0) {
        writeFailed_ = true;
        keep = false;
    }
    if (!keep)
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

// Takes one piece of the body, to the file if one is open and to memory otherwise, and counts it
// only once it is stored in full.
std::size_t WebRequest::OnBody(const char* data, std::size_t size) {
    if (fd_ >= 0) {
        const char* p = data;
        std::size_t left = size;
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop goes on with the rest.
            ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                // Interrupted by a signal before anything was written; try again.
                if (errno == EINTR)
                    continue;
                writeFailed_ = true;
                return 0; // makes libcurl stop with a write error
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    } else {
        body_.insert(body_.end(), data, data + size);
    }
    downloaded_ += size;
    return size;
}

// Called by libcurl for one line at a time, the status line first.
void WebRequest::OnHeaderLine(std::string_view line) {
    if (startsWithNoCase(line, "HTTP/")) {
        // A new answer (after a redirect or a 100 Continue): its headers replace the old ones.
        responseHeaders_.clear();
        statusLine_ = std::string(trim(line));
        std::size_t sp = statusLine_.find(' ');
        // For "HTTP/1.1 404 Not Found" the number starts after the first space and strtol stops at
        // the next, giving 404.
        if (sp != std::string::npos)
            responseCode_ = std::strtol(statusLine_.c_str() + sp + 1, nullptr, 10);
        return;
    }
    std::string_view t = trim(line);
    // The blank line that ends a header block.
    if (t.empty())
        return;
    // An indented line continues the previous header. The untrimmed line is tested, since trimming
    // has removed the indent from t.
    if ((line.front() == ' ' || line.front() == '\t') && !responseHeaders_.empty()) {
        responseHeaders_.back().second += " ";
        responseHeaders_.back().second += t;
        return;
    }
    // Splits at the first colon only, so "X: a:b" keeps "a:b" as its value. Repeated names stay
    // separate entries here and are joined on reading.
    std::size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return;
    responseHeaders_.emplace_back(std::string(trim(t.substr(0, colon))),
                                  std::string(trim(t.substr(colon + 1))));
}

void WebRequest::OnProgress(std::int64_t dlTotal, std::int64_t, std::int64_t ulTotal,
                            std::int64_t ulNow) {
    dlTotal_ = dlTotal;
    // libcurl may report 0 while the size is not yet known; the value set by Send is then kept.
    if (ulTotal > 0)
        ulTotal_ = ulTotal;
    ulNow_ = ulNow;
}

// Called by Poll after the transfer has left the manager. Each branch closes the download before
// Finish, so the file is in its final state when the callback runs.
void WebRequest::OnCurlDone(int code) {
    long status = 0;
    curl_easy_getinfo(curl_->easy, CURLINFO_RESPONSE_CODE, &status);
    // Status 0 means libcurl saw no answer, so a code parsed earlier is not overwritten.
    if (status != 0)
        responseCode_ = status;
    if (code == CURLE_OK && ulTotal_ > 0)
        ulNow_ = ulTotal_;

    // Tested first because a failed write also reaches us as a libcurl error and would be reported
    // as a connection problem.
    if (writeFailed_) {
        CloseDownloadFile(false);
        Finish(Result::DataProcessingError, "Cannot write to file " + downloadPath_);
        return;
    }
    if (code != CURLE_OK) {
        CloseDownloadFile(false);
        std::string text;
        if (code == CURLE_OPERATION_TIMEDOUT)
            text = "Request timeout";
        else
            text = curl_easy_strerror(static_cast<CURLcode>(code));
        // The buffer is empty unless libcurl had details to add.
        if (curl_->errbuf[0] && code != CURLE_OPERATION_TIMEDOUT) {
            text += ": ";
            text += curl_->errbuf;
        }
        Finish(Result::ConnectionError, text);
        return;
    }
    // The answer arrived but reports an error. A download file is dropped, while a body held in
    // memory stays readable.
    if (responseCode_ >= 400) {
        CloseDownloadFile(false);
        std::string text = "HTTP error " + std::to_string(responseCode_);
        std::size_t sp = statusLine_.find(' ');
        // Finds the second space, after which the reason begins: "HTTP/1.1 404 Not Found" gives
        // "HTTP error 404 Not Found". Without a reason only the number is shown.
        sp = sp == std::string::npos ? sp : statusLine_.find(' ', sp + 1);
        if (sp != std::string::npos)
            text += " " + statusLine_.substr(sp + 1);
        Finish(Result::ProtocolError, text);
        return;
    }
    CloseDownloadFile(true);
    if (writeFailed_) {
        Finish(Result::DataProcessingError, "Cannot write to file " + downloadPath_);
        return;
    }
    Finish(Result::Success, {});
}

// Joins repeated headers in the order they arrived: values "a" and "b" give "a, b". No match gives
// nullopt, unlike a header with no value.
std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    std::optional<std::string> out;
    for (const auto& [n, v] : responseHeaders_) {
        if (!iequals(n, name))
            continue;
        if (out)
            *out += ", " + v;
        else
            out = v;
    }
    return out;
}

std::map<std::string, std::string> WebRequest::GetResponseHeaders() const {
    std::map<std::string, std::string> out;
    for (const auto& [n, v] : responseHeaders_) {
        // The map orders its keys by exact spelling, so a linear search is needed to merge names
        // that differ only in case. The first spelling becomes the key.
        auto it = std::find_if(out.begin(), out.end(),
                               [&name = n](const auto& kv) { return iequals(kv.first, name); });
        if (it == out.end())
            out.emplace(n, v);
        else
            it->second += ", " + v;
    }
    return out;
}

// Gives 1 once done, even after a failure, and 0 before the first byte. With bytes arriving but no
// known total it stays at 0.5.
float WebRequest::downloadProgress() const {
    if (done_)
        return 1.0f;
    if (downloaded_ == 0)
        return 0.0f;
    if (dlTotal_ > 0)
        return std::min(1.0f, static_cast<float>(static_cast<double>(downloaded_) /
                                                 static_cast<double>(dlTotal_)));
    return 0.5f;
}

float WebRequest::uploadProgress() const {
    // Without an upload total this is 1 when done or when a request with no body has been sent,
    // and 0 otherwise.
    if (done_ || ulTotal_ <= 0)
        return done_ || (sent_ && uploadBody_.empty()) ? 1.0f : 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(ulNow_) /
                                             static_cast<double>(ulTotal_)));
}

WaitUntil WebRequest::operator co_await() {
    // The predicate holds a shared pointer, so a request stays alive while it is awaited even if
    // the caller dropped its own. This throws if no shared pointer owns the request.
    std::shared_ptr<WebRequest> self = shared_from_this();
    std::function<bool()> done = [self] { return self->isDone(); };
    return WaitUntil(done);
}

// --- manager -------------------------------------------------------------------------------

WebRequestManager& WebRequestManager::Instance() { return App::RequireCurrent().Get<WebRequestManager>(); }

WebRequestManager::WebRequestManager() {
    // libcurl counts these; the matching cleanup is left out as it is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // A non-empty variable names the certificate file that Send passes to libcurl; otherwise
    // libcurl's default is used.
    if (const char* ca = std::getenv("PICTUREBOOK_CA_FILE"); ca && *ca)
        caFile_ = ca;
}

WebRequestManager::~WebRequestManager() {
    // Expires the token first, so that requests outliving the manager no longer call Remove on it.
    alive_.reset();
    for (auto& [easy, request] : active_) {
        // Handles have to leave the multi handle before it is cleaned up. The requests still own
        // them and free them later.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
        request->curl_->inMulti = false;
    }
    active_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The request is entered in the table only after libcurl accepted it, so each entry has a handle
// in the multi handle.
void WebRequestManager::Start(WebRequest& request) {
    CURL* easy = request.curl_->easy;
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        request.Finish(WebRequest::Result::ConnectionError, "Cannot start request");
        return;
    }
    request.curl_->inMulti = true;
    active_[easy] = &request;
}

// Undoes Start. The request must be active, which callers check through inMulti or the table.
void WebRequestManager::Remove(WebRequest& request) {
    CURL* easy = request.curl_->easy;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    request.curl_->inMulti = false;
    active_.erase(easy);
}

// Moves the transfers on and finishes those that ended. With waitMs at 0 it does not wait for
// network activity; otherwise it waits up to that long.
void WebRequestManager::Poll(int waitMs) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (active_.empty())
        return;
    if (waitMs > 0)
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    int running = 0;
    curl_multi_perform(multi, &running);

    // Results are collected before any is handled: removing a handle invalidates its message, and
    // completion callbacks may start or abort transfers.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE)
            finished.emplace_back(msg->easy_handle, msg->data.result);

    for (auto [easy, code] : finished) {
        auto it = active_.find(easy);
        if (it == active_.end())
            continue; // aborted or destroyed by an earlier callback
        WebRequest* request = it->second;
        // Keeps the request alive through OnCurlDone, in case its callback drops the last other
        // reference.
        std::shared_ptr<WebRequest> keep = request->weak_from_this().lock();
        // Taken out before completion, so a callback that aborts or destroys the request finds
        // nothing left to remove.
        Remove(*request);
        request->OnCurlDone(code);
    }
}

// Blocks the calling thread until the request is done or time runs out, and returns whether it is
// done. It drives the other transfers too, so their callbacks can run inside this call.
bool WebRequestManager::Wait(WebRequest& request, double timeoutSeconds) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(timeoutSeconds));
    // Short waits of 10 ms let the deadline be checked often, and the steady clock is unaffected
    // by changes to the system time.
    while (!request.isDone() && std::chrono::steady_clock::now() < until)
        Poll(10);
    return request.isDone();
}

} // namespace Engine
