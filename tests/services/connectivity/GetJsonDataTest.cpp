/*
 * Checks that a JSON download calls its callback only when the document is an object, and
 * otherwise logs a warning. A loopback server offers an object, an array, a truncated document and
 * a 404, and a single GetJsonData component fetches them in turn. Each case starts the request,
 * lets the network finish, steps a frame and then compares the callback count and the captured
 * log.
 */
#include "services/connectivity/GetJsonData.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/services/connectivity/NetTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using NuvoraCore::Utils::Downloading::GetJsonData;
using ServiceTests::SettleNetwork;
using TestSupport::LoopbackServer;

namespace {

class GetJsonDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/ads.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"title":"Our other books","items":[1,2]})", "application/json");
        });
        // Well-formed JSON with an array at the top, which separates a wrong kind of document from
        // one that cannot be parsed.
        s.Get("/list.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[1,2,3]", "application/json");
        });
        s.Get("/broken.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"title": )", "application/json");
        });
        s.Get("/missing.json", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
        });
        server_.Start();
        getter_ = Engine::GameObject::Create("json")->AddComponent<GetJsonData>();
    }

    Engine::App app_;
    LoopbackServer server_;
    GetJsonData* getter_ = nullptr;
};

TEST_F(GetJsonDataTest, RecordOnlyForAnObjectDocument) {
    struct Case {
        std::string url;
        bool record;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {server_.url("/ads.json"), true, ""},
        {server_.url("/list.json"), false, "Null/Wrong Data"},
        {server_.url("/broken.json"), false, "Null/Wrong Data"},
        {server_.url("/missing.json"), false, "HTTP error 404"},
        {"", false, "Url is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Engine::LogCapture log;
        int calls = 0;
        std::string title;
        getter_->DownloadJson(c.url, [&](const GetJsonData::Record& record) {
            ++calls;
            // A failed ASSERT here returns from the lambda only; the test goes on, with title left
            // empty.
            ASSERT_TRUE(record.IsMap());
            if (const Value* t = record.AsMap()->Find("title"))
                title = t->ToStdString();
        });
        // Read before any frame is stepped, so the line has to be logged inside the call itself,
        // even for the empty address.
        EXPECT_TRUE(log.Contains("Download JSON from - " + c.url));
        SettleNetwork(app_);
        app_.Step(0.0f);
        EXPECT_EQ(calls, c.record ? 1 : 0);
        if (c.record)
            EXPECT_EQ(title, "Our other books");
        else
            EXPECT_TRUE(log.Contains(c.warning, Engine::LogLevel::Warning));
    }
}

} // namespace
