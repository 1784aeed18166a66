/*
 * Checks that the certificate handler accepts a server certificate only when it chains to a
 * trusted root and is issued for the requested host. The fixture builds a small certificate
 * authority with the openssl command line in a temporary folder and registers its root with the
 * App's WebRequestManager. A handler is constructed from a host name alone, so the CA file set on
 * that manager is the shared state behind its verdicts. The tests pass it raw PEM or DER bytes and
 * compare the result.
 */
#include "services/connectivity/AcceptAllCertificates.h"

#include "engine/core/App.h"
#include "engine/io/Files.h"
#include "engine/net/WebRequest.h"
#include "tests/services/connectivity/NetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using Engine::Files;
using NuvoraCore::Utils::AcceptAllCertificates;
using ServiceTests::TempDir;

namespace {

class AcceptAllCertificatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The order matters, since a signer's key and certificate must exist before they are used:
        // ca signs mid and leaf, mid signs deep, and self signs itself. The commands are joined
        // with &&, so the first failure ends the script with a non-zero status.
        std::string script =
            "cd '" + dir_.path + "' && "
            "printf 'basicConstraints=critical,CA:TRUE\\nkeyUsage=critical,keyCertSign\\n' > ca.cnf && "
            "printf 'subjectAltName=IP:127.0.0.1,DNS:store.test\\nbasicConstraints=CA:FALSE\\n' > leaf.cnf && "
            "openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Root' && "
            "openssl req " + ec + " -keyout mid.key -out mid.csr -subj '/CN=Intermediate' && "
            "openssl x509 -req -in mid.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out mid.pem "
            "-days 2 -extfile ca.cnf && "
            "openssl req " + ec + " -keyout leaf.key -out leaf.csr -subj '/CN=store' && "
            "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem "
            "-days 2 -extfile leaf.cnf && "
            "openssl x509 -in leaf.pem -outform DER -out leaf.der && "
            "openssl req " + ec + " -keyout deep.key -out deep.csr -subj '/CN=deep' && "
            "openssl x509 -req -in deep.csr -CA mid.pem -CAkey mid.key -CAcreateserial -out deep.pem "
            "-days 2 -extfile leaf.cnf && "
            "openssl req -x509 " + ec + " -keyout self.key -out self.pem -days 2 -subj '/CN=self' "
            "-addext subjectAltName=IP:127.0.0.1,DNS:store.test";
        // The parentheses put the whole chain in one subshell, so the redirection silences every
        // command and not just the last. A failed ASSERT in SetUp also keeps the test body from
        // running on missing files.
        ASSERT_EQ(std::system(("(" + script + ") >/dev/null 2>&1").c_str()), 0);
        app_.Get<Engine::WebRequestManager>().SetCaFile(dir_.path + "/ca.pem");
    }

    std::vector<std::uint8_t> Read(const std::string& name) {
        auto bytes = Files::ReadAll(dir_.path + "/" + name);
        EXPECT_TRUE(bytes.has_value()) << name;
        return bytes.value_or(std::vector<std::uint8_t>{});
    }
    std::vector<std::uint8_t> Join(const std::vector<std::string>& names) {
        std::vector<std::uint8_t> out;
        for (const auto& n : names) {
            auto b = Read(n);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

    Engine::App app_;
    TempDir dir_;
};

TEST_F(AcceptAllCertificatesTest, AcceptsOnlyWhatStandardValidationAccepts) {
    struct Case {
        std::string what;
        std::string host;
        std::vector<std::uint8_t> data;
        bool accepted;
    };
    std::vector<std::uint8_t> der = Read("leaf.der");
    // A single zero byte after an otherwise accepted certificate, so the extra length is the only
    // reason to refuse it.
    std::vector<std::uint8_t> derWithTail = der;
    derWithTail.push_back(0);
    // Neighbouring cases differ in one respect. deep.pem is signed by mid, so without mid.pem no
    // path leads to the root; self.pem carries the same address and name as leaf.pem, so it fails
    // on trust and not on the host.
    const std::vector<Case> cases = {
        {"leaf by the root, PEM, IP", "127.0.0.1", Read("leaf.pem"), true},
        {"leaf by the root, DER, name", "store.test", der, true},
        {"other name", "localhost", Read("leaf.pem"), false},
        {"other address", "127.0.0.2", der, false},
        {"wildcard-looking host", "*.test", der, false},
        {"leaf with its intermediate", "store.test", Join({"deep.pem", "mid.pem"}), true},
        {"leaf without its intermediate", "store.test", Read("deep.pem"), false},
        {"self-signed", "127.0.0.1", Read("self.pem"), false},
        {"the root itself", "127.0.0.1", Read("ca.pem"), false},
        {"DER with trailing bytes", "store.test", derWithTail, false},
        {"not a certificate", "store.test", {'h', 'e', 'l', 'l', 'o'}, false},
        {"nothing", "store.test", {}, false},
        {"no host", "", der, false},
    };
    for (const Case& c : cases) {
        AcceptAllCertificates handler(c.host);
        EXPECT_EQ(handler.ValidateCertificate(c.data), c.accepted) << c.what;
    }
}

TEST_F(AcceptAllCertificatesTest, WithoutTheTestCaTheSystemRootsDecide) {
    app_.Get<Engine::WebRequestManager>().SetCaFile("");
    EXPECT_EQ(AcceptAllCertificates::TrustedCaFile(), "");
    // The root behind leaf.pem was generated in SetUp, so no system store knows it, and a refusal
    // shows that the earlier CA setting has stopped counting.
    EXPECT_FALSE(AcceptAllCertificates("127.0.0.1").ValidateCertificate(Read("leaf.pem")));
    // A CA file that cannot be read trusts nothing.
    app_.Get<Engine::WebRequestManager>().SetCaFile(dir_.path + "/missing.pem");
    EXPECT_FALSE(AcceptAllCertificates("127.0.0.1").ValidateCertificate(Read("leaf.pem")));
}

} // namespace
