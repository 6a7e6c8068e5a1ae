// The transfer control against the scripted server: each fault a real server will not
// produce on demand, and what the caller then sees (code, header text, body or error).
#include "integration/platform/inet/InetTestSupport.h"

#include "platform/inet/Inet.h"
#include "platform/inet/InetErrors.h"

#include <gtest/gtest.h>

using namespace kvr::inet;
using kvr::test::fetch;
using kvr::test::Fetched;
using kvr::test::ScopedEnv;
using kvr::test::ScriptedHttp;

namespace {

const std::string kPage = "<html>\r\n<head><title>404 Not Found</title></head>\r\n"
                          "<body>\r\n<center><h1>404 Not Found</h1></center>\r\n</body>\r\n"
                          "</html>\r\n";

// A scenario, what the host does, and what must come out.
struct Case {
    const char* scenario;
    std::vector<std::string> args;
    const char* path;
    const char* operation;
    std::string data;
    std::int32_t code;
    std::string header;
    std::string body;        // what GetChunk hands out before it ends or raises
    std::int32_t raised = 0; // the number GetChunk raises at the end, 0 for a clean end
};

} // namespace

TEST(InetScripted, FaultsAndOddAnswers) {
    const Case cases[] = {
        {"no_length",
         {"--size", "5000"},
         "/a.bin",
         "GET",
         "",
         0,
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close",
         ScriptedHttp::body_of(5000)},
        {"length_no_blank",
         {},
         "/a.bin",
         "GET",
         "",
         0,
         "HTTP/1.1 200 OK\r\nContent-Length:5000\r\nContent-Type: text/plain",
         ScriptedHttp::body_of(5000)},
        {"no_reason",
         {"--size", "1500"},
         "/a.bin",
         "GET",
         "",
         0,
         "HTTP/1.1 200\r\nContent-Length: 1500",
         ScriptedHttp::body_of(1500)},
        {"not_found",
         {},
         "/a.bin",
         "GET",
         "",
         0,
         "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
             std::to_string(kPage.size()),
         kPage},
        {"custom_headers",
         {},
         "/a.bin",
         "GET",
         "",
         0,
         "HTTP/1.1 200 OK\r\nX-Kvr-Um: primeiro\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
         "Content-Length: 2",
         "ok"},
        {"interim", {}, "/a.bin", "GET", "", 0, "HTTP/1.1 200 OK\r\nContent-Length: 5", "final"},
        {"redirect",
         {},
         "/hop/3",
         "GET",
         "",
         0,
         "HTTP/1.1 200 OK\r\nX-Final: sim\r\nContent-Length: 5",
         "final"},
        {"cut_body",
         {},
         "/a.bin",
         "GET",
         "",
         12030,
         "HTTP/1.1 200 OK\r\nContent-Length: 10000",
         ScriptedHttp::body_of(3000),
         12030},
        {"empty_reply", {}, "/a.bin", "GET", "", 12152, "", "", 12152},
        {"garbage", {}, "/a.bin", "GET", "", 12152, "", "", 12152},
        {"reset", {}, "/a.bin", "GET", "", 12031, "", "", 12031},
        {"put_201",
         {},
         "/up/a.txt",
         "PUT",
         "conteúdo",
         0,
         "HTTP/1.1 201 Created\r\nContent-Length: 0",
         ""},
        {"put_204",
         {},
         "/up/a.txt",
         "put",
         std::string(3 * 1024 * 1024, 'x'),
         0,
         "HTTP/1.1 204 No Content",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ScriptedHttp server(c.scenario, c.args);
        Inet inet;
        Fetched f = fetch(inet, server.url(c.path), c.operation, c.data);
        EXPECT_EQ(f.code, c.code) << f.info;
        if (c.code == 0)
            EXPECT_EQ(f.info, "");
        else
            EXPECT_FALSE(f.info.empty());
        EXPECT_EQ(f.header, c.header);
        EXPECT_TRUE(f.body == c.body) << "got " << f.body.size() << " bytes";
        EXPECT_EQ(f.raised_number, c.raised) << f.raised_text;
        EXPECT_EQ(f.raised, c.raised != 0);
        if (std::string(c.operation) != "GET") {
            std::string request = server.last_request();
            EXPECT_EQ(request.rfind("PUT /up/a.txt HTTP/1.1\r\n", 0), 0u) << request;
            EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(c.data.size())),
                      std::string::npos);
            EXPECT_TRUE(request.substr(request.find("\r\n\r\n") + 4) == c.data);
            EXPECT_EQ(inet.BytesSent(), static_cast<std::int64_t>(c.data.size()));
        }
    }
}

TEST(InetScripted, NothingListeningIs12029) {
    Inet inet;
    Fetched f =
        fetch(inet, "http://127.0.0.1:" + std::to_string(ScriptedHttp::closed_port()) + "/a.bin");
    EXPECT_EQ(f.code, 12029);
    EXPECT_EQ(f.info, "Não foi possível estabelecer conexão com o servidor");
    EXPECT_EQ(f.header, "");
    EXPECT_EQ(f.raised_number, 12029);
    EXPECT_LT(f.seconds_to_response, 5);
}

TEST(InetScripted, AStalledServerEndsInATimeoutWithinTheLimit) {
    ScopedEnv limit("KVR_INET_LOW_SPEED_TIME", "2");
    {
        ScriptedHttp server("stall");
        Inet inet;
        Fetched f = fetch(inet, server.url("/a.bin"));
        EXPECT_EQ(f.code, 12002);
        EXPECT_EQ(f.header, "");
        EXPECT_EQ(f.raised_number, 12002);
        EXPECT_GE(f.seconds_to_response, 1.5);
        EXPECT_LT(f.seconds_to_response, 10);
    }
    {
        // Headers and part of the body, then silence: the body breaks off with the code.
        ScriptedHttp server("stall_body");
        Inet inet;
        auto start = std::chrono::steady_clock::now();
        Fetched f = fetch(inet, server.url("/a.bin"));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(f.header, "HTTP/1.1 200 OK\r\nContent-Length: 10000");
        EXPECT_LT(f.seconds_to_response, 1.5) << "headers are in before the body";
        EXPECT_TRUE(f.body == ScriptedHttp::body_of(1000));
        EXPECT_EQ(f.raised_number, 12002);
        EXPECT_EQ(f.code, 12002);
        EXPECT_LT(seconds, 10);
    }
}

TEST(InetScripted, CredentialsAreSentOnlyWhenAUserIsSet) {
    ScriptedHttp server("echo");
    Inet inet;
    Fetched anonymous = fetch(inet, server.url("/a"));
    EXPECT_EQ(anonymous.body.find("Authorization:"), std::string::npos) << anonymous.body;

    inet.set_UserName("usuario");
    inet.set_Password("senha");
    Fetched named = fetch(inet, server.url("/a"));
    EXPECT_NE(named.body.find("\r\nAuthorization: Basic dXN1YXJpbzpzZW5oYQ==\r\n"),
              std::string::npos)
        << named.body;
}

TEST(InetScripted, ProxyPropertyThenEnvironmentThenDirect) {
    ScriptedHttp proxy("echo");
    const std::string target =
        "http://127.0.0.1:" + std::to_string(ScriptedHttp::closed_port()) + "/via/proxy.txt";
    const std::string request_line = "GET " + target + " HTTP/1.1\r\n";
    ScopedEnv no_proxy("no_proxy", std::nullopt);
    ScopedEnv no_proxy_uc("NO_PROXY", std::nullopt);
    {
        ScopedEnv env("http_proxy", std::nullopt);
        Inet inet;
        inet.set_Proxy("127.0.0.1:" + std::to_string(proxy.port()));
        Fetched f = fetch(inet, target);
        EXPECT_EQ(f.code, 0) << f.info;
        EXPECT_EQ(f.body.rfind(request_line, 0), 0u) << f.body;
    }
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    {
        Inet inet;
        Fetched f = fetch(inet, target);
        EXPECT_EQ(f.code, 0) << f.info;
        EXPECT_EQ(f.body.rfind(request_line, 0), 0u) << f.body;
    }
    {
        Inet inet;
        inet.set_AccessType(icDirect);
        Fetched f = fetch(inet, target);
        EXPECT_EQ(f.code, 12029) << f.body;
    }
}

TEST(InetScripted, RefusedCallsRaise) {
    Inet inet;
    struct Row {
        std::string url;
        std::string operation;
        std::int32_t number;
    };
    const Row rows[] = {
        {"http://127.0.0.1:1/a", "POST", icErrBadOperation},
        {"http://127.0.0.1:1/a", "DELETE", icErrBadOperation},
        {"ftp://127.0.0.1/a", "GET", icErrProtocolNotSupported},
        {"http://", "GET", icErrBadUrl},
    };
    for (const auto& r : rows) {
        try {
            inet.Execute(r.url, r.operation);
            ADD_FAILURE() << r.url << " " << r.operation;
        } catch (const kvr::ComError& e) {
            EXPECT_EQ(e.number(), r.number) << r.url << " " << r.operation;
        }
    }
    // Nothing was started: nothing runs and there is nothing to read.
    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_TRUE(inet.GetChunk(1024).empty());
    EXPECT_EQ(inet.ResponseCode(), 0);
}
