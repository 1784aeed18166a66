#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace Engine {

class WebRequestManager;

// One HTTP(S) request (or a file:// read) on libcurl's multi interface. Made with Get or Post,
// configured, then Send; the manager advances it once a frame. The request lives as long as the
// caller holds it: dropping the last reference aborts a request in flight.
//
// In a routine, `co_await request;` (the shared_ptr or the request itself) resumes in the first
// frame after the request is done; the routine keeps the request alive while it waits. An
// unsent request never finishes, so send it first.
//
// TLS certificates are always verified (the manager may add a CA file for tests); redirects are
// followed only when SetFollowRedirects(true) was called; only http, https and file URLs work.
// Main thread only.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result {
        InProgress,          // not sent yet, or running
        Success,             // an answer arrived with a status below 400 (or a file was read)
        ConnectionError,     // no answer: DNS, refused, TLS, time-out, aborted, unreadable file
        ProtocolError,       // an answer with status 400 or above
        DataProcessingError, // the answer could not be stored (the target file)
    };

    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, std::vector<std::uint8_t> body);
    static std::shared_ptr<WebRequest> Post(std::string url, std::string_view body);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Configuration; takes effect at Send.
    // A header the caller sets replaces libcurl's own of that name (Content-Type, Accept...).
    // Names or values holding CR, LF or NUL are refused (logged) so that data cannot add headers.
    void SetRequestHeader(std::string name, std::string value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    // "Range: bytes=from-to" (to inclusive), or "bytes=from-" without an end.
    void SetRange(std::uint64_t from, std::optional<std::uint64_t> toInclusive = std::nullopt);
    // Whole-request time-out in seconds; 0 (the default) waits as long as the transfer lasts.
    void SetTimeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }
    void SetFollowRedirects(bool follow, int maxRedirects = 10);
    // Store the body in this file instead of memory: it is written to a temporary file beside
    // it and renamed into place only when the request succeeds.
    void DownloadToFile(std::string path);
    const std::string& downloadPath() const { return downloadPath_; }
    // Called once, on the main thread, when the request finishes (also on abort).
    void SetOnComplete(std::function<void(WebRequest&)> onComplete);

    // Starts the request. A file:// URL is read at once and is done on return.
    // Sending twice is ignored.
    void Send();
    // Stops a running request: done, ConnectionError, "Request aborted".
    void Abort();

    // State and answer.
    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    bool isSent() const { return sent_; }
    bool isDone() const { return done_; }
    Result result() const { return result_; }
    bool isSuccess() const { return result_ == Result::Success; }
    bool isNetworkError() const { return result_ == Result::ConnectionError; }
    bool isHttpError() const { return result_ == Result::ProtocolError; }
    // Empty while running and on success; otherwise a text for logs and callers.
    const std::string& error() const { return error_; }
    // HTTP status of the last answer (0 when none arrived; 200 for a file read).
    long responseCode() const { return responseCode_; }

    // Case-insensitive look-up of a response header of the last answer (redirects followed
    // replace the headers). Repeated headers are joined with ", ".
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    // All response headers of the last answer, names as the server sent them.
    std::map<std::string, std::string> GetResponseHeaders() const;

    // 0 before any byte arrived; the received fraction while the length is known; 0.5 while
    // receiving a body of unknown length; 1 once done.
    float downloadProgress() const;
    // Fraction of the body sent; 1 once done (or when there is nothing to send).
    float uploadProgress() const;
    std::uint64_t downloadedBytes() const { return downloaded_; }

    // The body received (empty when it went to a file).
    const std::vector<std::uint8_t>& data() const { return body_; }
    std::string text() const { return std::string(body_.begin(), body_.end()); }

    WaitUntil operator co_await();

private:
    friend class WebRequestManager;
    struct Curl;
    WebRequest(std::string url, std::string method);

    void SendFile();
    void Finish(Result result, std::string error);
    void ResetAnswer();
    bool OpenDownloadFile();
    void CloseDownloadFile(bool keep);
    std::size_t OnBody(const char* data, std::size_t size);
    void OnHeaderLine(std::string_view line);
    void OnProgress(std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal,
                    std::int64_t ulNow);
    void OnCurlDone(int curlCode);

    std::string url_;
    std::string method_;
    std::vector<std::uint8_t> uploadBody_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    double timeout_ = 0.0;
    bool followRedirects_ = false;
    int maxRedirects_ = 10;
    std::string downloadPath_;
    std::function<void(WebRequest&)> onComplete_;

    bool sent_ = false;
    bool done_ = false;
    Result result_ = Result::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::string statusLine_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::vector<std::uint8_t> body_;
    std::uint64_t downloaded_ = 0;
    std::int64_t dlTotal_ = 0;
    std::int64_t ulTotal_ = 0;
    std::int64_t ulNow_ = 0;
    bool writeFailed_ = false;
    std::string tempPath_;
    int fd_ = -1;
    std::unique_ptr<Curl> curl_;
    // The manager the transfer runs in, while it lives.
    WebRequestManager* manager_ = nullptr;
    std::weak_ptr<void> managerAlive_;
};

// Owns the libcurl multi handle and advances every request in flight. One per App (an App
// system), polled once a frame in its PreUpdate phase; requests still in flight when the App
// goes away are detached and never complete.
class WebRequestManager {
public:
    WebRequestManager();
    // The current App's manager; throws std::logic_error without an App.
    static WebRequestManager& Instance();

    // Advances every transfer and completes finished ones (their callbacks run here).
    // waitMs > 0 first waits up to that long for network activity (tests and tools).
    void Poll(int waitMs = 0);
    // Polls until the request is done or timeoutSeconds of wall time passed (tools and tests
    // only; the app never blocks a frame). Returns isDone().
    bool Wait(WebRequest& request, double timeoutSeconds = 30.0);

    // A CA bundle (PEM) trusted instead of the system's (tests); empty for the system's.
    // A new manager starts with the file named by the environment variable
    // PICTUREBOOK_CA_FILE, when set, so that every request of the program trusts a test CA.
    // Verification itself is never switched off.
    void SetCaFile(std::string path) { caFile_ = std::move(path); }
    const std::string& caFile() const { return caFile_; }

    std::size_t activeCount() const { return active_.size(); }

    ~WebRequestManager();

    // Alive while the manager is.
    std::weak_ptr<void> lifeToken() const { return alive_; }

private:
    friend class WebRequest;
    void Start(WebRequest& request);
    void Remove(WebRequest& request);

    void* multi_ = nullptr;
    std::map<void*, WebRequest*> active_;
    std::string caFile_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

inline WaitUntil operator co_await(const std::shared_ptr<WebRequest>& request) {
    return request->operator co_await();
}

} // namespace Engine
