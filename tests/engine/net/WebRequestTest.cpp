/*
 * Runs WebRequest against a real HTTP or HTTPS server on the loopback and checks what a caller
 * sees: result, status, headers, body, progress and files. A request makes no progress by itself;
 * after Send, the test has to drive the WebRequestManager through Wait, Poll or App::Step until
 * the request is done. The manager belongs to the current App, so each fixture holds an App for
 * the length of a test. Later tests cover coroutines, requests that outlive their App, and
 * certificate checks.
 */
#include "engine/net/WebRequest.h"

#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

using Engine::Files;
using Engine::WebRequest;
using Engine::WebRequestManager;
using TestSupport::LoopbackServer;

namespace {

// Private folder that is deleted at the end of the scope, also when a failed ASSERT leaves the
// test early.
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-net-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// n bytes of repeating a to z. The content depends on the position, so a shifted or reordered body
// shows; byte 100, for instance, is 'w' because 100 % 26 = 22.
std::string payload(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class WebRequestTest : public ::testing::Test {
protected:
    // Handlers are registered before Start, because the server begins answering on its own thread
    // from then on.
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello world", "text/plain");
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The first capture group holds the digits of the path, so /status/404 answers with
            // 404.
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The echo handler sends back what arrived as response headers, which lets a test
            // check the request from the server's side.
            res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
            res.set_header("X-Had-Expect", req.has_header("Expect") ? "1" : "0");
            res.set_header("X-Custom", req.get_header_value("X-Custom"));
            res.set_header("X-Evil-Seen", req.has_header("X-Evil") ? "1" : "0");
            res.set_content(req.body, "application/octet-stream");
        });
        // cpp-httplib answers Range requests itself (206 and Content-Range).
        s.Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(payload(10000), "application/octet-stream");
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Longer than the 15 seconds a test waits, so no reply arrives in time. Stopping the
            // server ends the stall early.
            server_.SleepUnlessStopping(20);
            res.set_content("late", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            const std::size_t total = 40000;
            // The provider is called until 40000 bytes have gone out: four chunks of 10000 with a
            // pause of 50 ms before each. That leaves time to observe a partly received body.
            res.set_content_provider(
                total, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    server_.SleepUnlessStopping(0.05);
                    std::string chunk = payload(10000);
                    (void)offset;
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
        });
        server_.Start();
    }

    // Sends the request and drives it to its end, then hands it back for checking. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value. A timeout is reported with
    // the URL and the caller's own checks still run.
    std::shared_ptr<WebRequest> run(std::shared_ptr<WebRequest> r, double seconds = 15) {
        r->Send();
        EXPECT_TRUE(WebRequestManager::Instance().Wait(*r, seconds)) << r->url();
        return r;
    }

    // Declared before the server, so the App is created first and destroyed last.
    Engine::App app_;
    LoopbackServer server_;
};

TEST_F(WebRequestTest, GetReturnsStatusBodyAndHeadersCaseInsensitively) {
    auto r = run(WebRequest::Get(server_.url("/hello")));
    EXPECT_EQ(r->result(), WebRequest::Result::Success);
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello world");
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->GetResponseHeader("x-test").value_or(""), "yes");
    EXPECT_EQ(r->GetResponseHeader("X-TEST").value_or(""), "yes");
    // The length of "hello world".
    EXPECT_EQ(r->GetResponseHeader("content-length").value_or(""), "11");
    EXPECT_FALSE(r->GetResponseHeader("X-Missing"));
    EXPECT_EQ(r->GetResponseHeaders().count("X-Test"), 1u);
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, HttpErrorStatusIsAProtocolErrorWithItsBody) {
    struct Case { int status; WebRequest::Result result; };
    for (Case c : {Case{404, WebRequest::Result::ProtocolError},
                   Case{500, WebRequest::Result::ProtocolError},
                   Case{204, WebRequest::Result::Success},
                   Case{200, WebRequest::Result::Success}}) {
        // 4xx and 5xx are protocol errors: the exchange worked, the body can still be read, and
        // isNetworkError stays false.
        auto r = run(WebRequest::Get(server_.url("/status/" + std::to_string(c.status))));
        EXPECT_EQ(r->responseCode(), c.status);
        EXPECT_EQ(r->result(), c.result) << c.status;
        if (c.status >= 400) {
            EXPECT_TRUE(r->isHttpError());
            EXPECT_FALSE(r->isNetworkError());
            EXPECT_NE(r->error().find(std::to_string(c.status)), std::string::npos) << r->error();
            EXPECT_EQ(r->text(), "status body");
        } else {
            EXPECT_EQ(r->error(), "");
        }
    }
}

TEST_F(WebRequestTest, ConnectionRefusedIsAConnectionError) {
    // The port is noted while the server is up. After Stop nobody listens on it, so the connection
    // is turned down at once.
    int port = server_.port();
    server_.Stop();
    auto r = run(WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/hello"));
    EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(r->isNetworkError());
    // No response arrived, so there is no status to report.
    EXPECT_EQ(r->responseCode(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(WebRequestTest, PostSendsRawBodyWithoutExpectAndWithDefaultContentType) {
    // The explicit length 3 keeps the zero byte and what follows; without it the literal would end
    // at the zero. The body thus has to be handled by size and not as a C string.
    std::string body = payload(5000) + std::string("\0\x01\xff", 3);
    auto r = WebRequest::Post(server_.url("/echo"), std::string_view(body));
    EXPECT_FLOAT_EQ(r->uploadProgress(), 0.0f);
    r->SetRequestHeader("X-Custom", "value 1");
    run(r);
    ASSERT_EQ(r->result(), WebRequest::Result::Success) << r->error();
    EXPECT_EQ(r->text(), body);
    EXPECT_EQ(r->GetResponseHeader("X-Had-Expect").value_or(""), "0");
    EXPECT_EQ(r->GetResponseHeader("X-Content-Type").value_or(""), "application/octet-stream");
    EXPECT_EQ(r->GetResponseHeader("X-Custom").value_or(""), "value 1");
    // Goes from 0 before Send to 1 once the body is out.
    EXPECT_FLOAT_EQ(r->uploadProgress(), 1.0f);
}

TEST_F(WebRequestTest, CallerContentTypeReplacesTheDefault) {
    auto r = WebRequest::Post(server_.url("/echo"), std::string_view("{}"));
    // Set after Post, yet it must win over the default type for raw bodies.
    r->SetRequestHeader("Content-Type", "application/json");
    run(r);
    EXPECT_EQ(r->GetResponseHeader("X-Content-Type").value_or(""), "application/json");
}

TEST_F(WebRequestTest, HeaderWithLineBreakIsRefused) {
    // In place before the headers are set, so that the warnings are caught.
    Engine::LogCapture log;
    auto r = WebRequest::Post(server_.url("/echo"), std::string_view("x"));
    // A line break in a value could start a second header of its own. The next call tries the same
    // through the name.
    r->SetRequestHeader("X-Custom", "a\r\nX-Evil: 1");
    r->SetRequestHeader("X-Evil\r\nX", "1");
    run(r);
    EXPECT_EQ(r->GetResponseHeader("X-Evil-Seen").value_or(""), "0");
    // The fallback "?" tells a missing reply header from an empty one: the server answered and saw
    // no X-Custom at all.
    EXPECT_EQ(r->GetResponseHeader("X-Custom").value_or("?"), "");
    // One warning for the bad value and one for the bad name.
    EXPECT_EQ(log.Count("refused request header", Engine::LogLevel::Warning), 2u);
}

TEST_F(WebRequestTest, RangeRequestGets206WithContentRange) {
    auto r = WebRequest::Get(server_.url("/data"));
    // Both ends are included, so 100 to 199 is 100 bytes.
    r->SetRange(100, 199);
    EXPECT_EQ(r->GetRequestHeader("range").value_or(""), "bytes=100-199");
    run(r);
    EXPECT_EQ(r->responseCode(), 206);
    EXPECT_EQ(r->result(), WebRequest::Result::Success);
    EXPECT_EQ(r->GetResponseHeader("CONTENT-RANGE").value_or(""), "bytes 100-199/10000");
    EXPECT_EQ(r->text(), payload(10000).substr(100, 100));

    auto open = WebRequest::Get(server_.url("/data"));
    // Without an end the range runs to the end of the body, here the last 10 of 10000 bytes.
    open->SetRange(9990);
    run(open);
    EXPECT_EQ(open->responseCode(), 206);
    EXPECT_EQ(open->text(), payload(10000).substr(9990));
}

TEST_F(WebRequestTest, TimeoutEndsAStalledRequest) {
    auto r = WebRequest::Get(server_.url("/stall"));
    // Far shorter than the server's stall, so the end must come from the client.
    r->SetTimeout(0.3);
    auto start = std::chrono::steady_clock::now();
    run(r);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(r->error(), "Request timeout");
    // The upper bound is generous for slow machines. The lower one proves that the request really
    // waited, with a little slack below 0.3.
    EXPECT_LT(took, 5.0);
    EXPECT_GE(took, 0.25);
}

TEST_F(WebRequestTest, AbortStopsARunningRequestAndCallsBackOnce) {
    auto r = WebRequest::Get(server_.url("/stall"));
    int calls = 0;
    r->SetOnComplete([&](WebRequest& req) {
        ++calls;
        EXPECT_TRUE(req.isDone());
    });
    r->Send();
    // Gives the request time to get going; the reply is still held back by the server.
    for (int i = 0; i < 10; ++i)
        WebRequestManager::Instance().Poll(5);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(WebRequestManager::Instance().activeCount(), 1u);
    // Takes effect before it returns: done, error and active count are right without another Poll.
    r->Abort();
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_EQ(WebRequestManager::Instance().activeCount(), 0u);
    WebRequestManager::Instance().Poll(5);
    // A second Abort and a further Poll must not run the callback again.
    r->Abort();
    EXPECT_EQ(calls, 1);
}

TEST_F(WebRequestTest, DroppingARunningRequestCancelsIt) {
    {
        // The inner scope drops the last outside reference while the transfer is running. The
        // manager must therefore not keep the request alive itself.
        auto r = WebRequest::Get(server_.url("/stall"));
        r->Send();
        WebRequestManager::Instance().Poll(5);
        EXPECT_EQ(WebRequestManager::Instance().activeCount(), 1u);
    }
    EXPECT_EQ(WebRequestManager::Instance().activeCount(), 0u);
    // Polling after the removal must not trip over the request that is gone.
    WebRequestManager::Instance().Poll(5);
}

TEST_F(WebRequestTest, CallbackMayDropTheLastReference) {
    auto r = WebRequest::Get(server_.url("/hello"));
    bool called = false;
    // The callback owns the request through holder while the request owns the callback, a cycle
    // that lasts until the callback is released. Resetting r inside it leaves holder as the test's
    // last reference while the request is still finishing.
    r->SetOnComplete([&, holder = r](WebRequest& req) mutable {
        called = true;
        EXPECT_EQ(req.text(), "hello world");
        r.reset();
    });
    std::weak_ptr<WebRequest> weak = r;
    r->Send();
    for (int i = 0; i < 1000 && !called; ++i)
        WebRequestManager::Instance().Poll(10);
    EXPECT_TRUE(called);
    // Expires only if the request lets go of its callback after running it; otherwise holder would
    // keep it alive.
    EXPECT_TRUE(weak.expired());
}

TEST_F(WebRequestTest, DownloadProgressRisesWhileTheBodyArrives) {
    auto r = WebRequest::Get(server_.url("/slow"));
    r->Send();
    std::vector<float> seen;
    // Takes one progress sample after each Poll. The four chunks arrive about 50 ms apart, so some
    // samples should fall between 0 and 1.
    while (!r->isDone()) {
        WebRequestManager::Instance().Poll(10);
        seen.push_back(r->downloadProgress());
    }
    ASSERT_EQ(r->result(), WebRequest::Result::Success) << r->error();
    EXPECT_EQ(r->data().size(), 40000u);
    bool between = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] > 0.0f && seen[i] < 1.0f)
            between = true;
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
    // Without this check a progress that jumps straight from 0 to 1 would pass too.
    EXPECT_TRUE(between);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyWhenAsked) {
    auto plain = run(WebRequest::Get(server_.url("/redirect")));
    // By default the redirect itself is the answer, and its target can be read from the header.
    EXPECT_EQ(plain->responseCode(), 302);
    EXPECT_EQ(plain->GetResponseHeader("location").value_or(""), "/hello");

    auto follow = WebRequest::Get(server_.url("/redirect"));
    follow->SetFollowRedirects(true);
    run(follow);
    EXPECT_EQ(follow->responseCode(), 200);
    EXPECT_EQ(follow->text(), "hello world");
    // The headers are those of the final response; Location from the first hop must not linger.
    EXPECT_FALSE(follow->GetResponseHeader("Location"));
}

TEST_F(WebRequestTest, DownloadToFileReplacesTheTargetOnlyOnSuccess) {
    TempDir dir;
    // The folder "sub" does not exist yet, so the download has to make it.
    std::string target = dir.path + "/sub/file.bin";
    auto ok = WebRequest::Get(server_.url("/data"));
    ok->DownloadToFile(target);
    run(ok);
    ASSERT_EQ(ok->result(), WebRequest::Result::Success) << ok->error();
    // The body went to the file and is not kept in memory as well.
    EXPECT_TRUE(ok->data().empty());
    EXPECT_EQ(Files::ReadAllText(target).value_or(""), payload(10000));

    // The 404 reply carries a body of its own, which must not end up in the target.
    auto bad = WebRequest::Get(server_.url("/status/404"));
    bad->DownloadToFile(target);
    run(bad);
    EXPECT_EQ(bad->result(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(Files::ReadAllText(target).value_or(""), payload(10000));

    auto stalled = WebRequest::Get(server_.url("/stall"));
    stalled->DownloadToFile(target);
    stalled->Send();
    WebRequestManager::Instance().Poll(5);
    // Stops the download before a reply has come; the earlier file must survive this as well.
    stalled->Abort();
    EXPECT_EQ(Files::ReadAllText(target).value_or(""), payload(10000));
    // No temporary files are left beside the target.
    EXPECT_EQ(Files::List(dir.path + "/sub"), std::vector<std::string>{"file.bin"});
}

TEST_F(WebRequestTest, FileUrlsAreReadDirectly) {
    TempDir dir;
    // The space appears as %20 in the URL, so the path has to be decoded before the file is
    // opened.
    std::string path = dir.path + "/a b.txt";
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("local bytes")));

    auto r = WebRequest::Get("file://" + dir.path + "/a%20b.txt");
    r->Send();
    // Local files are finished within Send, with no Poll or Wait in between.
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), WebRequest::Result::Success);
    // A successful read reports 200, so callers can treat it like an HTTP reply.
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "local bytes");

    auto missing = WebRequest::Get("file://" + dir.path + "/nope.txt");
    missing->Send();
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(missing->result(), WebRequest::Result::ConnectionError);
    EXPECT_FALSE(missing->error().empty());

    // The host localhost means this machine, and a literal space in the path is accepted too.
    auto copy = WebRequest::Get("file://localhost" + path);
    copy->DownloadToFile(dir.path + "/copy.txt");
    copy->Send();
    EXPECT_EQ(copy->result(), WebRequest::Result::Success);
    EXPECT_EQ(Files::ReadAllText(dir.path + "/copy.txt").value_or(""), "local bytes");

    // The path exists here, but a file URL naming another host must not fall back to the local
    // file.
    auto remoteHost = WebRequest::Get("file://example.com" + path);
    remoteHost->Send();
    EXPECT_EQ(remoteHost->result(), WebRequest::Result::ConnectionError);
}

TEST_F(WebRequestTest, OtherSchemesAreRefused) {
    // The last one has no scheme at all. Refusal happens within Send, as with local files.
    for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "jar:file:///a!/b",
                            "/just/a/path"}) {
        auto r = WebRequest::Get(url);
        r->Send();
        EXPECT_TRUE(r->isDone()) << url;
        EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError) << url;
    }
}

TEST_F(WebRequestTest, ManyRequestsAtOnce) {
    // Keeps a reference to each request, since dropping one would cancel it.
    std::vector<std::shared_ptr<WebRequest>> all;
    for (int i = 0; i < 12; ++i) {
        auto r = WebRequest::Get(server_.url(i % 2 ? "/hello" : "/data"));
        r->Send();
        all.push_back(r);
    }
    // Others may finish while one is being waited for, so Wait must also succeed for a request
    // that is already done.
    for (auto& r : all)
        ASSERT_TRUE(WebRequestManager::Instance().Wait(*r, 15));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->result(), WebRequest::Result::Success);
        // Odd requests asked for /hello (11 bytes) and even ones for /data; a mix-up between
        // transfers would show in the size.
        EXPECT_EQ(all[i]->data().size(), i % 2 ? 11u : 10000u);
    }
}

// --- frames and routines -------------------------------------------------------------------

class Fetcher : public Engine::Behaviour {
public:
    std::string url;
    std::string got;
    // The -1 values mean that the routine has not got that far.
    long code = -1;
    int resumedAtFrame = -1;
    int frames = 0;

    void Start() override { StartRoutine(Fetch()); }
    // Counts updates so that the routine can note in which frame it resumed.
    void Update() override { ++frames; }

    // Sends one request and awaits it twice: first through the shared pointer while it is running,
    // then by reference when it is finished. The "+" is added after the second await, so its
    // presence proves that both resumed.
    Engine::Routine Fetch() {
        auto request = WebRequest::Get(url);
        request->Send();
        co_await request;
        resumedAtFrame = frames;
        got = request->text();
        code = request->responseCode();
        // Awaiting a finished request resumes in the next frame.
        co_await *request;
        got += "+";
    }
};

TEST_F(WebRequestTest, RoutinesAwaitRequestsThatTheAppPollsEachFrame) {
    Engine::App& app = app_;
    auto* fetcher = Engine::GameObject::Create("fetcher")->AddComponent<Fetcher>();
    // The URL is set after AddComponent, so this relies on Start running in the first Step and not
    // during creation.
    fetcher->url = server_.url("/hello");
    // Only Step drives the request here. The short sleep gives the server thread time to answer,
    // and the count keeps a lost request from hanging the test.
    for (int i = 0; i < 2000 && fetcher->got != "hello world+"; ++i) {
        app.Step(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(fetcher->got, "hello world+");
    EXPECT_EQ(fetcher->code, 200);
    // At least one Update ran before the routine resumed.
    EXPECT_GE(fetcher->resumedAtFrame, 1);
}

TEST_F(WebRequestTest, OnCompleteRunsInsideAFrame) {
    Engine::App& app = app_;
    auto r = WebRequest::Get(server_.url("/hello"));
    bool inFrame = false;
    // Asks the App at the moment of the call whether a frame is under way; afterwards it would be
    // too late to tell.
    r->SetOnComplete([&](WebRequest&) { inFrame = app.inFrame(); });
    r->Send();
    for (int i = 0; i < 2000 && !r->isDone(); ++i) {
        app.Step(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(inFrame);
}

// A request belongs to the manager of the App it was sent under: one in flight when that App
// goes away is detached, never completes under another App, and can still be dropped.
TEST_F(WebRequestTest, RequestInFlightWhenItsAppEndsNeverCompletes) {
    std::shared_ptr<WebRequest> r;
    int called = 0;
    {
        // A second App inside the scope. While it lives, Instance() gives its manager, so the
        // request is sent under this one and not under app_.
        Engine::App first;
        r = WebRequest::Get(server_.url("/stall"));
        r->SetOnComplete([&](WebRequest&) { ++called; });
        r->Send();
        // One frame gets the transfer going while the server holds back the reply.
        first.Step(0.016f);
        EXPECT_EQ(WebRequestManager::Instance().activeCount(), 1u);
    }
    // Instance() now answers for app_ again, which never took over the request.
    EXPECT_EQ(WebRequestManager::Instance().activeCount(), 0u);
    for (int i = 0; i < 5; ++i) app_.Step(0.016f);
    EXPECT_FALSE(r->isDone());
    // A detached request can still be ended by hand, and that is the one time its callback runs.
    r->Abort();
    EXPECT_EQ(called, 1);
    r.reset();
}

// --- TLS ----------------------------------------------------------------------------------

class WebRequestTlsTest : public ::testing::Test {
protected:
    // The certificates come first because the server loads them when it is built. If they cannot
    // be made, the ASSERT ends the set-up and the test fails there.
    void SetUp() override {
        const std::string d = dir_.path;
        ASSERT_TRUE(TestCertificates::Make(d, "Picturebook Test CA"));
        server_ = std::make_unique<LoopbackServer>(d + "/server.pem", d + "/server.key");
        server_->server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
        server_->Start();
    }
    // Stops the server while the App and the certificate folder still exist.
    void TearDown() override { server_.reset(); }

    // Sends and waits like run above. Failed handshakes also count as finished, so the refused
    // cases pass the wait.
    std::shared_ptr<WebRequest> get(const std::string& url) {
        auto r = WebRequest::Get(url);
        r->Send();
        EXPECT_TRUE(WebRequestManager::Instance().Wait(*r, 15));
        return r;
    }

    Engine::App app_;
    TempDir dir_;
    std::unique_ptr<LoopbackServer> server_;
};

TEST_F(WebRequestTlsTest, TrustedWithTheTestCaAndRefusedWithout) {
    // Has to come before SetCaFile: the test authority is unknown at this point, so the server's
    // certificate cannot be verified.
    auto refused = get(server_->url("/secure"));
    EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
    // The connection ends before any content is handed over.
    EXPECT_TRUE(refused->text().empty());

    // Trust is given to the authority that signed the server's certificate, not to that
    // certificate itself.
    WebRequestManager::Instance().SetCaFile(dir_.path + "/ca.pem");
    auto ok = get(server_->url("/secure"));
    EXPECT_EQ(ok->result(), WebRequest::Result::Success) << ok->error();
    EXPECT_EQ(ok->text(), "secret");

    // The certificate names 127.0.0.1 only: another name for the same host is refused.
    auto wrongName = get("https://localhost:" + std::to_string(server_->port()) + "/secure");
    EXPECT_EQ(wrongName->result(), WebRequest::Result::ConnectionError);
}

} // namespace
