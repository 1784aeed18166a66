// The local test store itself: what the client's tests and book makers rely on.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "foundation/formats/BOR.h"
#include "tools/teststore/TestStore.h"

namespace StoreTest {
namespace {

// Gives each test its own server over a fresh temporary folder, and an HTTP client on the port
// that server got. The three files have known contents, so a test can tell from an answer's body
// which bytes of which file were sent.
class TestStoreServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-teststore-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs tmpl's writable buffer. The pointer it
    // returns points into tmpl, and root_ takes a copy before tmpl is gone.
    root_ = mkdtemp(tmpl.data());
    std::filesystem::create_directories(root_ + "/01-single/books/dino");
    Write(root_ + "/01-single/data.time", "42");
    Write(root_ + "/01-single/books/dino/android-English.zip", std::string(1000, 'z'));
    std::string bytes;
    // Byte i has the value i, so the first byte of a partial answer tells the offset it was read
    // from.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    Write(root_ + "/01-single/data.bor", bytes);
    server_ = std::make_unique<TestStore::Server>(root_);
    // The client is built from server_->port(), so the start has to come first. If it fails, the
    // test body is skipped but TearDown() still runs, with client_ still null.
    ASSERT_GT(server_->Start(0), 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_connection_timeout(2);
    client_->set_read_timeout(5);
  }
  void TearDown() override {
    // The folder goes last, once the server that reads from it has stopped.
    client_.reset();
    server_->Stop();
    std::filesystem::remove_all(root_);
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // One BOR batch; the decoded answer.
  Value Rpc(const Value& batch, const httplib::Headers& headers = {}) {
    const auto bytes = BOR::Encode(batch);
    auto res = client_->Post("/api/vodozadud.bor", headers, std::string(bytes.begin(), bytes.end()),
                             "application/octet-stream");
    EXPECT_TRUE(res);
    // Without a 200 answer the caller gets a default Value, so tests assert IsMap() or IsList()
    // before they look inside.
    if (!res || res->status != 200) return Value();
    return BOR::Decode(std::string_view(res->body));
  }
  static Value Request(int id, const char* method, Value params = Value::NewMap()) {
    // Value::Map takes keys and values in turn. A request without parameters still carries an
    // empty map as its params.
    return Value::Map({"jsonrpc", "2.0", "id", id, "method", method, "params", params});
  }

  std::string root_;
  std::unique_ptr<TestStore::Server> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(TestStoreServerTest, ServesFilesWholeAndInRanges) {
  auto whole = client_->Get("/01-single/data.time");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, "42");

  // Both ends of an HTTP range are included, so 10-19 is ten bytes and the first of them has the
  // value 10. The number after the slash in Content-Range is the size of the whole file.
  auto part = client_->Get("/01-single/data.bor", {{"Range", "bytes=10-19"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  ASSERT_EQ(part->body.size(), 10u);
  EXPECT_EQ(static_cast<unsigned char>(part->body[0]), 10);
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 10-19/256");

  // The count of 1 is used up by the next request. That one is answered with the whole file and
  // status 200, as a server without range support would do, and the request after it gets its 206
  // again.
  server_->SetFault(TestStore::Fault::NoRange, 1);
  auto ignored = client_->Get("/01-single/data.bor", {{"Range", "bytes=10-19"}});
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->status, 200);
  EXPECT_EQ(ignored->body.size(), 256u);
  // One time only.
  auto again = client_->Get("/01-single/data.bor", {{"Range", "bytes=0-0"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 206);

  auto missing = client_->Get("/01-single/none.bor");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto up = client_->Get("/../etc/passwd");
  ASSERT_TRUE(up);
  // Which refusal comes back is left open; only a 200 would be wrong.
  EXPECT_NE(up->status, 200);
}

TEST_F(TestStoreServerTest, AnswersTheTimeService) {
  server_->SetServerTime(1234);
  auto res = client_->Get("/timestamp?t=638000000000000000");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The body is the time that was set, as plain decimal text, and not the t from the query.
  EXPECT_EQ(res->body, "1234");
}

TEST_F(TestStoreServerTest, AHostileZipNamesAnEntryOutsideItsFolder) {
  server_->SetFault(TestStore::Fault::HostileZip, 1);
  auto res = client_->Get("/01-single/books/dino/android-English.zip");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const std::string file = root_ + "/hostile.zip";
  // zip_open works on a path, so the answer is first saved as a file.
  Write(file, res->body);
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr) << error;
  // The count is asserted before the name is read, because zip_get_name returns null for an entry
  // that does not exist and std::string cannot be built from null.
  ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
  // rfind with position 0 looks only at the start of the name, so it gives 0 just when the name
  // begins with "../".
  EXPECT_EQ(std::string(zip_get_name(archive, 0, 0)).rfind("../", 0), 0u);
  zip_close(archive);
  // The real file afterwards.
  auto real = client_->Get("/01-single/books/dino/android-English.zip");
  ASSERT_TRUE(real);
  EXPECT_EQ(real->body, std::string(1000, 'z'));
}

TEST_F(TestStoreServerTest, AnswersOneMapForOneRequestAndAListMatchedByIdForMore) {
  Value one = Rpc(Value::List({Request(1, "user/mobile_register", Value::Map({"deviceid", "d1", "version", "160",
                                                                              "platform", "android"}))}));
  // A batch of one is answered by the bare map, not by a list with one element.
  ASSERT_TRUE(one.IsMap());
  EXPECT_EQ(one.AsMap()->Get("id").AsInt(), 1);
  const Value result = one.AsMap()->Get("result");
  ASSERT_TRUE(result.IsMap());
  const std::string key = result.AsMap()->Get("user_key").ToString();
  EXPECT_EQ(key.size(), 32u);

  // With reversed batches the answer to id 3 stands first although it was asked second. A client
  // that paired answers with requests by position would mix them up.
  server_->SetReverseBatches(true);
  Value two = Rpc(Value::List({Request(2, "book/all"), Request(3, "misc/server_time")}), {{"X-UserKey", key}});
  ASSERT_TRUE(two.IsList());
  ASSERT_EQ(two.AsList()->size(), 2u);
  EXPECT_EQ((*two.AsList())[0].AsMap()->Get("id").AsInt(), 3);
  EXPECT_TRUE((*two.AsList())[0].AsMap()->Get("result").IsInteger());

  // A key call without a known key, and an unknown method, are error maps.
  Value refused = Rpc(Value::List({Request(4, "book/favorite"), Request(5, "no/such")}));
  // Rpc() decodes only a 200 answer, so both refusals travel inside the batch and not as an HTTP
  // error.
  ASSERT_TRUE(refused.IsList());
  for (const Value& r : *refused.AsList()) {
    const Value error = r.AsMap()->Get("error");
    ASSERT_TRUE(error.IsMap());
    EXPECT_TRUE(error.AsMap()->Get("code").IsInteger());
    EXPECT_FALSE(error.AsMap()->Get("message").ToString().empty());
  }
}

TEST_F(TestStoreServerTest, MisbehavesWhenToldThroughTheControlRequest) {
  // The control request does not use up the fault it sets: the next API call gets the 500, and the
  // one after that is answered normally.
  auto set = client_->Post("/control?fault=http-error&count=1", "", "text/plain");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  const auto bytes = BOR::Encode(Value::List({Request(1, "misc/server_time")}));
  const std::string body(bytes.begin(), bytes.end());
  // Posted directly and not through Rpc(), which would hide the status and expects an answer each
  // time.
  auto failed = client_->Post("/api/vodozadud.bor", body, "application/octet-stream");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  auto fine = client_->Post("/api/vodozadud.bor", body, "application/octet-stream");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);

  ASSERT_TRUE(client_->Post("/control?fault=drop&count=1", "", "text/plain"));
  auto dropped = client_->Post("/api/vodozadud.bor", body, "application/octet-stream");
  // A dropped connection may reach the client as no result or as an answer with an empty body, and
  // both count.
  EXPECT_TRUE(!dropped || dropped->body.empty());

  auto bad = client_->Post("/control?fault=explode", "", "text/plain");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(TestStoreServerTest, RefusesAWrongAccessKeyAndLogsNoKeys) {
  server_->SetAccessKey("RightKey12345678");
  const auto bytes = BOR::Encode(Value::List({Request(1, "user/mobile_register")}));
  const std::string body(bytes.begin(), bytes.end());
  // Both keys have the same length, so the refusal has to rest on their content.
  auto wrong = client_->Post("/api/vodozadud.bor", {{"X-AccessKey", "WrongKey12345678"}}, body,
                             "application/octet-stream");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  Value ok = Rpc(Value::List({Request(2, "user/mobile_register")}), {{"X-AccessKey", "RightKey12345678"}});
  ASSERT_TRUE(ok.IsMap());
  const std::string userKey = ok.AsMap()->Get("result").AsMap()->Get("user_key").ToString();
  // With an empty log the loop below would check nothing and pass.
  ASSERT_FALSE(server_->log().empty());
  for (const std::string& line : server_->log()) {
    EXPECT_EQ(line.find("RightKey12345678"), std::string::npos) << line;
    EXPECT_EQ(line.find("WrongKey12345678"), std::string::npos) << line;
    // An empty userKey would fail here too, since find("") returns 0 and not npos.
    EXPECT_EQ(line.find(userKey), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace StoreTest
