// The settings page's server in the real checker program: started on a game folder as
// `glimmerward-check --page --no-browser FOLDER`, its address read from its output, talked to
// over real sockets with an HTTP client, and its settings file checked on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "basis/FileRead.h"
#include "basis/ValueText.h"
#include "edit/SettingsEdit.h"
#include "src/settings/SettingsFile.h"
#include "tests/support/CheckerProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeExecutable.h"
#ifdef _WIN32
#include "keys/SystemKeys.h"
#include "tests/support/KeyInput.h"
#endif
#include "tests/support/TempFolder.h"

namespace {

// Each setting a change's answer names, as "KEY: BEFORE -> AFTER".
std::vector<std::string> Changed(const nlohmann::json& changes) {
    // Every change must carry key, before and after as strings; the lines keep the answer's order,
    // so a comparison with a vector also checks which change comes first.
    std::vector<std::string> lines;
    for (const nlohmann::json& change : changes) {
        lines.push_back(change["key"].get<std::string>() + ": " + change["before"].get<std::string>() + " -> " +
                        change["after"].get<std::string>());
    }
    return lines;
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

constexpr double StartSeconds = CheckerStartSeconds;

// A reply as the tests see it: a failed connection or read is folded into status 0, with the
// reason in the response body, so every check can print the body whatever happened.
struct Answer {
    int status;  // 0 when no answer came
    http::response<http::string_body> response;
    // Parses without exceptions, so a body that is not JSON becomes a discarded value here rather
    // than throwing at this call.
    json body() const { return json::parse(response.body(), nullptr, false); }
};

// Every byte as %XX, as a client may send any query.
std::string PercentEncoded(std::string_view text) {
    // Encodes every byte, letters included, since the server must decode any escaped byte: 's'
    // (0x73) becomes "%73", with the high nibble choosing the first digit and the low nibble the
    // second.
    std::string encoded;
    for (const unsigned char c : text) {
        constexpr char digits[] = "0123456789ABCDEF";
        encoded += {'%', digits[c >> 4], digits[c & 15]};
    }
    return encoded;
}

// Every byte as \u00XX, as JSON may send any text.
std::string JsonEscaped(std::string_view text) {
    // Six output bytes per input byte: 'A' (0x41) becomes a backslash, u, 0041, which lets a test
    // send a text of the largest size in a body six times larger.
    std::string escaped;
    for (const unsigned char c : text) {
        constexpr char digits[] = "0123456789ABCDEF";
        escaped += {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]};
    }
    return escaped;
}

// The settings whose values differ between two settings files as the plug-in reads them, bit
// for bit, with both values' texts.
std::vector<std::string> DifferingSettings(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Both files go through the plug-in's own reader, so texts that differ only in spacing,
    // comments or line endings but read to the same values show no difference.
    const PickupValues first = ReadPickupSettingsFile(a.string().c_str()).values;
    const PickupValues second = ReadPickupSettingsFile(b.string().c_str()).values;
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        // SameSettingValue decides equality per setting index; only settings it finds different
        // are listed, as KEY: FIRST / SECOND.
        if (SameSettingValue(i, first, second)) continue;
        differing.push_back(std::string(PickupSettings[i].key) + ": " + SettingValueText(i, first) + " / " +
                            SettingValueText(i, second));
    }
    return differing;
}

// What the real checker prints when run with `arguments` to its end, without carriage returns
// (Windows' console output has them); empty when it fails.
std::string CheckerPrints(const std::vector<std::string>& arguments) {
    // The checker's path comes first, then the arguments unchanged, so a case can pass a folder,
    // or a preset name and a folder.
    std::vector<std::string> command{CheckerProgram()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess checker(command);
    // An empty string on a nonzero exit makes a comparison with the page's text fail visibly
    // rather than match partial output.
    if (checker.finish() != 0) return {};
    std::string out = checker.output();
    // Removes every carriage return so the console's CR LF lines compare equal to the page's LF
    // text.
    std::erase(out, '\r');
    return out;
}

// Waits `seconds`, on any system.
void Pause(double seconds) {
    asio::io_context io;
    // A timer on a private io_context blocks the calling thread; the duration_cast turns
    // fractional seconds into steady-clock ticks, so Pause(0.1) waits 100 milliseconds.
    asio::steady_timer timer(io, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(seconds)));
    timer.wait();
}

// Whether `holds()` came true within `seconds`; the time only bounds a page that hangs.
bool Eventually(const std::function<bool()>& holds, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is checked before the deadline, so one that holds at once returns true without
    // any wait, and a false one is checked again every tenth of a second until the deadline
    // passes.
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pause(0.1);
    }
    return true;
}

// The answer on `stream`, read within `StartSeconds`; status 0 and the error's words instead.
Answer ReadAnswer(asio::io_context& io, beast::tcp_stream& stream) {
    // The stream's expiry bounds the whole read; the cast drops any fraction of StartSeconds.
    stream.expires_after(std::chrono::seconds(static_cast<int>(StartSeconds)));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    beast::error_code failed;
    http::async_read(stream, buffer, response, [&failed](beast::error_code error, std::size_t) { failed = error; });
    // The io_context may already have run out of work in an earlier run, which leaves it stopped;
    // without restart this run would return at once and the read would never complete.
    io.restart();
    io.run();
    if (failed) {
        // The partial response is dropped so that a test printing the body sees only the reason.
        response = {};
        response.body() = "no answer: " + failed.message();
        return {0, std::move(response)};
    }
    return {static_cast<int>(response.result_int()), std::move(response)};
}

// Another program on this computer pressing on the page from a thread of its own: `count`
// connections that each behave as `kind` says, and connect again whenever the page closes
// one, as an attacker simply would.
class Attack {
public:
    // How each connection behaves once connected; none of them sends the page's key.
    enum class Kind {
        Silent,       // connects and sends nothing
        SlowHeaders,  // sends the headers of a request one byte a second, never ending them
        Burst,        // asks for the page and, without the key, for the state, as fast as answered
    };

    Attack(const tcp::endpoint& server, Kind kind, int count) : server_(server), kind_(kind), count_(count) {
        // Every request names the page's own address as its host, as a browser on this machine
        // would.
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        // The slow request's start line and headers end in an unfinished X-Slow header; one "a" a
        // second is added to it later, and the blank line that ends the headers never comes.
        slowStart_ = "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nX-Slow: ";
        for (http::request<http::empty_body>* request : {&page_, &state_}) {
            request->version(11);
            request->method(http::verb::get);
            request->set(http::field::host, host);
        }
        page_.target("/");
        state_.target("/api/state");
        // Each connection's first connect is queued before the io_context runs, so all start
        // together once the thread takes it up.
        for (int i = 0; i < count; ++i) {
            attackers_.push_back(std::make_shared<Attacker>(*this));
            attackers_.back()->connect();
        }
        // io_.run executes on the pool's single thread, so every handler runs there, one at a
        // time; the work guard keeps run from returning while no operation is pending.
        asio::post(thread_, [this] { io_.run(); });
    }
    ~Attack() {
        // stop makes run return even with handlers queued; join then waits for the thread before
        // any member is destroyed.
        io_.stop();
        thread_.join();
    }
    // Handlers capture this, and every connection holds a reference to its owner, so a copy would
    // leave them all pointing at the first object.
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    // Whether every connection was made at least once within `seconds`.
    bool underWay(double seconds) const {
        // connected_ counts each connection once, on its first success only, so reconnections
        // after the page closes one never push it past count_.
        return Eventually([this] { return connected_.load() == count_; }, seconds);
    }

private:
    // Owned through shared_ptr: each handler captures shared_from_this, which keeps a connection
    // alive while any of its operations is pending, even after the owner's list has let go.
    struct Attacker : std::enable_shared_from_this<Attacker> {
        explicit Attacker(Attack& owner) : attack(owner), socket(owner.io_), timer(owner.io_) {}

        void connect() {
            // Closing a socket that was never opened returns an error, which is ignored; on a
            // reconnect, this drops the previous connection.
            beast::error_code ignored;
            socket.close(ignored);
            buffer.clear();
            // Starting over at zero makes a slow connection send its header start again and a
            // burst connection begin with the page.
            sent = 0;
            socket.async_connect(attack.server_, [self = shared_from_this()](beast::error_code error) {
                // A refused connect is retried after a second, like a closed connection.
                if (error) return self->again();
                if (!self->counted) ++self->attack.connected_;
                self->counted = true;
                self->behave();
            });
        }

        // After a second: every connection the page closes brings another, and the test shares
        // the machine with the page (an emulated one, for Windows).
        void again() {
            // One second per retry bounds how often each connection can come back.
            timer.expires_after(std::chrono::seconds(1));
            timer.async_wait([self = shared_from_this()](beast::error_code error) {
                // An aborted wait does not reconnect.
                if (!error) self->connect();
            });
        }

        void behave() {
            switch (attack.kind_) {
                case Kind::Silent: return waitForClose();
                case Kind::SlowHeaders: return sendSlowly();
                case Kind::Burst: return ask();
            }
        }

        void waitForClose() {
            // The read ends only when the page closes the connection or sends something, and
            // either way the connection starts over; the bytes land in scrap and are never looked
            // at.
            socket.async_read_some(asio::buffer(scrap), [self = shared_from_this()](beast::error_code, std::size_t) { self->again(); });
        }

        void sendSlowly() {
            // The first write is the unfinished header block, and each later write is a single
            // "a"; sent++ moves the choice on. The view of slowStart_ stays valid because the
            // owner's destructor joins the thread before its members go.
            const std::string_view text = sent++ == 0 ? std::string_view(attack.slowStart_) : std::string_view("a");
            asio::async_write(socket, asio::buffer(text), [self = shared_from_this()](beast::error_code error, std::size_t) {
                // A write error, such as the page having closed the connection, leads to a
                // reconnect.
                if (error) return self->again();
                self->timer.expires_after(std::chrono::seconds(1));
                self->timer.async_wait([self](beast::error_code waited) {
                    if (!waited) self->sendSlowly();
                });
            });
        }

        void ask() {
            // Alternates on one kept-open connection: even counts ask for the page and odd ones
            // for the state, so sent 0 gives the page, 1 the state and 2 the page again.
            const http::request<http::empty_body>& request = sent++ % 2 == 0 ? attack.page_ : attack.state_;
            http::async_write(socket, request, [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (error) return self->again();
                // A fresh message for each read, so one answer's body is not added to the last.
                self->response = {};
                http::async_read(self->socket, self->buffer, self->response,
                                 [self](beast::error_code read, std::size_t) { read ? self->again() : self->ask(); });
            });
        }

        Attack& attack;
        tcp::socket socket;
        asio::steady_timer timer;
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        // Receives whatever a silent connection is sent; its size only bounds one read.
        char scrap[64];
        // Counts writes since the last connect; it picks the slow text's part and the burst's next
        // request.
        int sent = 0;
        // Set after the first successful connect, so connected_ counts each connection at most
        // once.
        bool counted = false;
    };

    tcp::endpoint server_;
    Kind kind_;
    int count_;
    std::string slowStart_;
    http::request<http::empty_body> page_;
    http::request<http::empty_body> state_;
    // Atomic because the pool thread increments it while the test thread reads it in underWay.
    std::atomic<int> connected_{0};
    asio::io_context io_;
    // Keeps io_.run going while no operation is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    std::vector<std::shared_ptr<Attacker>> attackers_;
    // Declared last, so it is constructed after everything its thread uses and destroyed before
    // any of it; the destructor has already joined it.
    asio::thread_pool thread_{1};
};

#ifndef _WIN32
// The descriptors that process `pid` has open, by number.
std::set<int> OpenDescriptors(int pid) {
    // Each entry of /proc/PID/fd is named by its descriptor number; a missing folder, as for an
    // ended process, gives an empty set through the error code instead of throwing.
    std::set<int> open;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        open.insert(std::stoi(entry.path().filename().string()));
    }
    return open;
}

// The processor time that process `pid` has used so far, its own and the system's for it.
double CpuSeconds(int pid) {
    // One line of space-separated fields from /proc.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which ends at the last ')': state is the 3rd field,
    // user time the 14th, system time the 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    // The command name in parentheses may itself hold spaces or ')', so the fields are read from
    // after the last ')', skipping it and the space; the stream then starts at field 3.
    std::string skipped;
    // Skips fields 3 to 13, eleven of them, so the next two reads are user time (field 14) and
    // system time (field 15).
    for (int field = 3; field < 14; ++field) fields >> skipped;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    // Both counts are in clock ticks; at 100 ticks a second, 150 user and 50 system ticks give 2
    // seconds.
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This test holds hundreds of sockets at once.
void RaiseOwnDescriptorLimit() {
    // The soft limit is raised to the hard one, which a process may do on its own; a failure of
    // either call is not checked.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}
#endif

using Fields = std::vector<std::pair<std::string, std::string>>;

// A game folder holding the release's settings file, and the real checker serving its page.
class PageServerTest : public ::testing::Test {
protected:
    // Each test gets a new game folder and its own checker; SetUp fails the test if the checker
    // prints no page address within StartSeconds.
    void SetUp() override {
        game.write("game.exe", SupportedGame(110));
        settings = game.write("Glimmerward.ini", ReadFile(GLIMMERWARD_RELEASE_INI));
        // The release bytes as written, for the later checks that a request left the file
        // untouched.
        original = ReadFile(settings);
        checker = std::make_unique<ChildProcess>(
            std::vector<std::string>{CheckerProgram(), "--page", "--no-browser", game.path().string()});
        ASSERT_TRUE(checker->started());
        // The printed address carries the port and the 64-digit lowercase hex key that the tests
        // need.
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?key=([0-9a-f]{64}))");
        ASSERT_TRUE(checker->waitForOutput([&address](const std::string& out) { return std::regex_search(out, address); },
                                           StartSeconds))
            << checker->output();
        // Searches the output again because the wait's predicate keeps no match; the address is
        // already in the output by now.
        std::smatch found;
        std::regex_search(checker->output(), found, address);
        // Kept as text, since it goes into Host and Origin fields as it was printed.
        port = found[1];
        key = found[2];
    }

    tcp::endpoint server() const {
        return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))};
    }

    // One request on a connection of its own; status 0 when the page gave no answer in time.
    Answer send(http::verb method, const std::string& target, const Fields& fields, const std::string& body = {}) {
        http::request<http::string_body> request{method, target, 11};
        // Fields are added as given, so that a test can give one twice.
        const bool ownHost = std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.first == "Host"; });
        if (!ownHost) request.set(http::field::host, "127.0.0.1:" + port);
        // insert, not set, keeps repeated names, so a duplicated header reaches the page twice.
        for (const auto& [name, value] : fields) request.insert(name, value);
        request.body() = body;
        // A case that gives its own Content-Length keeps it, even twice; otherwise the length is
        // set from the body.
        if (!request.has_content_length()) request.prepare_payload();

        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(static_cast<int>(StartSeconds)));
        beast::error_code failed;
        // The write is started from the connect handler, so io.run returns once both have
        // finished, failed, or run past the stream's expiry.
        stream.async_connect(server(), [&](beast::error_code error) {
            if (error) failed = error;
            if (!error) http::async_write(stream, request, [&failed](beast::error_code written, std::size_t) { failed = written; });
        });
        io.run();
        if (failed) {
            Answer none{0, {}};
            none.response.body() = "not sent: " + failed.message();
            return none;
        }
        // The answer is read on the same io_context, which ReadAnswer restarts.
        return ReadAnswer(io, stream);
    }

    // The key header alone is what reading requests send; a change also needs an origin and a
    // type.
    Fields api() const { return {{"X-Glimmerward-Key", key}}; }
    std::string passName() const { return "glimmerward-" + port; }
    // The cookie that the page's address gave, as the browser sends it back.
    std::string pass() {
        // Keeps only the name=value pair: "glimmerward-51234=abc; Path=/; HttpOnly" gives
        // "glimmerward-51234=abc". With no Set-Cookie, the result is empty.
        const std::string cookie(send(http::verb::get, "/?key=" + key, {}).response[http::field::set_cookie]);
        return cookie.substr(0, cookie.find(';'));
    }
    Fields change() const {
        // All three are needed for a change: the refusal tests drop or alter each in turn and
        // expect 403 or 415.
        return {{"X-Glimmerward-Key", key}, {"Origin", "http://127.0.0.1:" + port}, {"Content-Type", "application/json"}};
    }
    json state() { return send(http::verb::get, "/api/state", api()).body(); }
    // A request that sends JSON, as the page's script sends it.
    Answer post(const std::string& target, const json& body) { return send(http::verb::post, target, change(), body.dump()); }
    std::filesystem::path presets() const { return game.path() / "Glimmerward-presets"; }
    // The version of the bytes on disk now, which each change must name in expect.
    std::string fileVersion() const { return SettingsVersion(ReadFile(settings)); }

    // Sets `setting` to `value` through the page, against the file as it is now.
    void set(const std::string& setting, const std::string& value) {
        // Reading the version just before sending keeps the change current against the file as it
        // is.
        const Answer written = send(http::verb::post, "/api/change", change(), setBody(fileVersion(), setting, value));
        ASSERT_EQ(200, written.status) << written.response.body();
    }

    // Whether the console said that `written` was written, after the first `from` bytes of its
    // output (one version may come back), within the time a page that hangs gets.
    bool said(const std::string& written, std::size_t from = 0) {
        // from lets a caller skip output printed earlier, when the same version is expected to be
        // written a second time.
        return checker->waitForOutput(
            [&](const std::string& out) { return out.find("written: " + written, from) != std::string::npos; }, StartSeconds);
    }

    static std::string setBody(const std::string& expect, const std::string& key, const std::string& value) {
        // The triple braces build a set list of one object:
        // {"expect":V,"set":[{"key":K,"value":X}]}.
        return json{{"expect", expect}, {"set", {{{"key", key}, {"value", value}}}}}.dump();
    }

    std::size_t writtenLines() const {
        const std::string& out = checker->output();
        std::size_t count = 0;
        // Counts every occurrence, moving one byte past each match so that none is counted twice.
        for (std::size_t at = out.find("written: "); at != std::string::npos; at = out.find("written: ", at + 1)) ++count;
        return count;
    }

    TempFolder game;
    std::filesystem::path settings;
    // The settings file's bytes before any request, compared with the file at the end of tests
    // that must change nothing.
    std::string original;
    std::unique_ptr<ChildProcess> checker;
    std::string port;
    std::string key;
};

TEST_F(PageServerTest, ServesThePageAndTheStateOfTheFileThePluginReads) {
    const Answer page = send(http::verb::get, "/?key=" + key, {});
    ASSERT_EQ(200, page.status) << page.response.body();
    EXPECT_EQ("text/html; charset=utf-8", page.response[http::field::content_type]);
    // The page's HTML comes straight from the source folder, byte for byte.
    EXPECT_EQ(ReadFile(std::filesystem::path(GLIMMERWARD_PAGE_FOLDER) / "index.html"), page.response.body());
    // The page holds no data: a reload after its script took the key out of the address bar
    // comes with the pass that the keyed page gave, and so does each of its files.
    const std::string cookie(page.response[http::field::set_cookie]);
    // The pass is a cookie named after the port.
    EXPECT_TRUE(cookie.starts_with(passName() + "=")) << cookie;
    for (const char* attribute : {"; Path=/", "; HttpOnly", "; SameSite=Strict"}) {
        EXPECT_NE(std::string::npos, cookie.find(attribute)) << cookie;
    }
    EXPECT_EQ(std::string::npos, cookie.find(key)) << "the key itself goes to every port of 127.0.0.1 in a cookie";
    // The pass works among other cookies, without the key in the address.
    const Answer reloaded = send(http::verb::get, "/", {{"Cookie", "other=1; " + pass()}});
    EXPECT_EQ(200, reloaded.status);
    EXPECT_EQ(page.response.body(), reloaded.response.body());
    const std::string policy(page.response["Content-Security-Policy"]);
    // Each directive is looked for on its own, so their order, and any others, do not matter.
    for (const char* source : {"default-src 'none'", "script-src 'self'", "style-src 'self'", "connect-src 'self'"}) {
        EXPECT_NE(std::string::npos, policy.find(source)) << policy;
    }
    EXPECT_EQ("no-store", page.response[http::field::cache_control]);
    EXPECT_EQ("nosniff", page.response["X-Content-Type-Options"]);
    EXPECT_EQ("no-referrer", page.response["Referrer-Policy"]);

    const Answer answer = send(http::verb::get, "/api/state", api());
    ASSERT_EQ(200, answer.status);
    EXPECT_EQ("application/json", answer.response[http::field::content_type]);
    const json whole = answer.body();
    ASSERT_TRUE(whole.is_object()) << answer.response.body();
    // The state lists 59 settings for the release file.
    EXPECT_EQ(59u, whole["settings"].size());
    EXPECT_EQ(SettingsVersion(original), whole["version"]);
    EXPECT_EQ(settings.string(), whole["file"]);
    EXPECT_EQ("Nothing looks wrong.", whole["closing"]);

    // A poll naming the current version gets only the version and unchanged, nothing more.
    const json same = send(http::verb::get, "/api/state?since=" + SettingsVersion(original), api()).body();
    EXPECT_EQ((json{{"version", SettingsVersion(original)}, {"unchanged", true}}), same);
}

// Every file of the page on disk (its HTML, its style, each script module, and the module the
// build makes of each catalog, under catalog/) is its own answer, byte for byte, with its type
// and the page's policy, and only to the browser that has the pass.
TEST_F(PageServerTest, ServesEachOfThePagesFilesUnderItsPolicyAndOnlyWithThePass) {
    // Only these three extensions are requested; any other file in the folders is skipped.
    const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}};
    struct Served {
        std::filesystem::path folder;
        std::string under;
    };
    // The page folder maps to the root, and the built catalog folder to /catalog/.
    const Served folders[] = {{GLIMMERWARD_PAGE_FOLDER, "/"}, {GLIMMERWARD_PAGE_CATALOG_FOLDER, "/catalog/"}};
    const std::string passed = pass();
    std::set<std::string> served;
    for (const auto& [folder, under] : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const auto type = types.find(entry.path().extension().string());
            if (type == types.end()) continue;
            // generic_string gives '/' separators on every system, so a catalog file en.js becomes
            // /catalog/en.js.
            const std::string path = under + entry.path().lexically_relative(folder).generic_string();
            const Answer answer = send(http::verb::get, path, {{"Cookie", passed}});
            ASSERT_EQ(200, answer.status) << path << ": " << answer.response.body();
            EXPECT_EQ(ReadFile(entry.path()), answer.response.body()) << path;
            EXPECT_EQ(type->second, answer.response[http::field::content_type]) << path;
            const std::string policy(answer.response["Content-Security-Policy"]);
            EXPECT_NE(std::string::npos, policy.find("script-src 'self'; style-src 'self'")) << path << ": " << policy;
            EXPECT_EQ("nosniff", answer.response["X-Content-Type-Options"]) << path;
            EXPECT_EQ("", answer.response[http::field::set_cookie]) << path << ": only the key's answer gives the pass";
            // The same path without the pass must be refused, and the refusal must not carry the
            // file's first 40 bytes.
            const Answer refused = send(http::verb::get, path, {});
            EXPECT_EQ(403, refused.status) << path;
            EXPECT_EQ(std::string::npos, refused.response.body().find(ReadFile(entry.path()).substr(0, 40))) << path;
            served.insert(path);
        }
    }
    // Makes sure the loops did not pass by serving nothing: these files must have been among those
    // requested.
    EXPECT_TRUE(served.contains("/index.html"));
    for (const std::string code : {"en", "en-XA", "ar-XB"}) {
        EXPECT_TRUE(served.contains("/catalog/" + code + ".js")) << code;
    }
    // A source file outside the served folders, a path climbing out with .., and a catalog that
    // was not built all give 404, even with the pass.
    EXPECT_EQ(404, send(http::verb::get, "/PageServer.cpp", {{"Cookie", passed}}).status);
    EXPECT_EQ(404, send(http::verb::get, "/../page/page.css", {{"Cookie", passed}}).status);
    EXPECT_EQ(404, send(http::verb::get, "/catalog/xx.js", {{"Cookie", passed}}).status);
}

// The page's language: the browser's (Accept-Language, in its order of preference) until the
// page's menu chooses one, which is kept; the server's own texts come in it.
TEST_F(PageServerTest, AnswersInTheBrowsersLanguageUntilTheMenuChoosesOne) {
    // The state in the language an Accept-Language value asks for; an empty value sends no header
    // at all.
    const auto stateIn = [this](const std::string& accepted) {
        Fields fields = api();
        if (!accepted.empty()) fields.emplace_back("Accept-Language", accepted);
        return send(http::verb::get, "/api/state", fields).body();
    };
    // Tags that are not offered are passed over, q=0 removes a tag, and a higher weight wins. In
    // the fourth row, ar-XB is excluded and de is not offered, so en-XA at 0.5 is chosen. The
    // fifth row, with only de-DE and "*", gives en.
    const struct {
        std::string accepted;
        std::string code;
    } cases[] = {
        {"", "en"},
        {"en-XA", "en-XA"},
        {"fr;q=0.9, ar-XB", "ar-XB"},
        {"ar-XB;q=0, en-XA;q=0.5, de", "en-XA"},
        {"de-DE, *", "en"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, stateIn(c.accepted)["language"]["code"]) << c.accepted;
    const json english = stateIn("");
    // Three languages are offered.
    EXPECT_EQ(3u, english["languages"].size()) << english["languages"];
    // ar-XB is marked right-to-left; its name is taken from the answer itself.
    EXPECT_EQ((json{{"code", "ar-XB"}, {"name", stateIn("ar-XB")["language"]["name"]}, {"dir", "rtl"}}),
              stateIn("ar-XB")["language"]);
    const auto description = [](const json& state) { return state["settings"][0]["description"].get<std::string>(); };
    // The first setting's description differs between English and en-XA, so the server's texts
    // really change with the language.
    EXPECT_NE(description(english), description(stateIn("en-XA")));

    // An unknown code is refused, and the browser's choice still holds afterwards.
    EXPECT_EQ(422, post("/api/language", {{"code", "xx"}}).status);
    EXPECT_EQ("en-XA", stateIn("en-XA")["language"]["code"]);
    // The key header alone, without Origin and the JSON type, is refused.
    EXPECT_EQ(403, send(http::verb::post, "/api/language", api(), R"({"code": "ar-XB"})").status);  // not from the page
    const Answer chosen = post("/api/language", {{"code", "ar-XB"}});
    ASSERT_EQ(200, chosen.status) << chosen.response.body();
    EXPECT_EQ("ar-XB", chosen.body()["language"]["code"]);
    // Once chosen, the menu's language overrides what the browser asks for.
    const json kept = stateIn("en-XA");
    EXPECT_EQ("ar-XB", kept["language"]["code"]);
    EXPECT_EQ(description(stateIn("ar-XB")), description(kept));
    // Choosing a language leaves the settings file as it was.
    EXPECT_EQ(original, ReadFile(settings));
}

TEST_F(PageServerTest, AChangeIsWrittenIntoTheFileAndAStaleOneIsRefused) {
    const std::string version = SettingsVersion(original);
    const Answer written = send(http::verb::post, "/api/change", change(), setBody(version, "PickupSize", "2.5"));
    ASSERT_EQ(200, written.status) << written.response.body();
    EXPECT_EQ("written", written.body()["outcome"]);
    // Only the setting sent is reported, with its text before and after.
    EXPECT_EQ((std::vector<std::string>{"PickupSize: 1.2 -> 2.5"}), Changed(written.body()["changes"]));

    std::string expected = original;
    // "PickupSize = 1.2" is 16 characters long; only that line may change, and the rest of the
    // file must stay byte for byte.
    expected.replace(expected.find("PickupSize = 1.2"), 16, "PickupSize = 2.5");
    const std::string now = ReadFile(settings);
    EXPECT_EQ(expected, now);
    // The previous bytes are kept beside the file as .bak.
    EXPECT_EQ(original, ReadFile(settings.string() + ".bak"));
    EXPECT_EQ(SettingsVersion(now), written.body()["state"]["version"]);
    // The console reports each write with the new version.
    EXPECT_TRUE(checker->waitForOutput([&now](const std::string& out) { return out.find("written: " + SettingsVersion(now)) != std::string::npos; },
                                       StartSeconds))
        << checker->output();
    EXPECT_NE(std::string::npos, checker->output().find("changed: set PickupSize = 2.5"));

    // Based on the version before: the file changed since, so nothing is written.
    const Answer stale = send(http::verb::post, "/api/change", change(), setBody(version, "TurnSpeed", "0.5"));
    // version is now stale, because the file changed since it was read.
    EXPECT_EQ(409, stale.status);
    EXPECT_EQ("stale", stale.body()["outcome"]);
    EXPECT_EQ(SettingsVersion(now), stale.body()["state"]["version"]);
    EXPECT_EQ(now, ReadFile(settings));
    // Only the first change was written.
    EXPECT_EQ(1u, writtenLines());
}

// Every file of the history folder with its bytes, to see that a look at it writes nothing.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
    // Top level only, keyed by file name.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

// Two changes through the page, then the version between them damaged by hand: the history
// lists them, a comparison names what differs, and a kept version goes back into the file
// byte for byte as one more change, while a version not kept, or damaged, is refused.
TEST_F(PageServerTest, ListsTheKeptChangesComparesAVersionWithNowAndWritesOneBack) {
    // Three versions follow: the original, between after the first set, and latest after the
    // second.
    const std::string first = fileVersion();
    set("PickupSize", "2");
    const std::string between = fileVersion();
    set("PickupSize", "3");
    const std::string latest = ReadFile(settings);
    const std::filesystem::path history = game.path() / "Glimmerward-history";
    // The kept copy of between is replaced with other bytes, which makes that version damaged in
    // the history.
    std::filesystem::remove(history / (between + ".ini"));
    game.write("Glimmerward-history/" + between + ".ini", "PickupSize = 9\r\n");

    // A snapshot for checking that GET requests leave the history folder as it was.
    const std::map<std::string, std::string> kept = FolderBytes(history);
    const json listed = send(http::verb::get, "/api/history", api()).body();
    // Two changes through the page, newest first.
    ASSERT_EQ(2u, listed["entries"].size()) << listed.dump();
    const json& newest = listed["entries"][0];
    EXPECT_EQ("page", newest["source"]);
    EXPECT_EQ("page", newest["sourceText"]);
    EXPECT_EQ(between, newest["before"]);
    EXPECT_EQ(SettingsVersion(latest), newest["after"]);
    EXPECT_EQ("current", newest["state"]);
    EXPECT_EQ((std::vector<std::string>{"PickupSize: 2 -> 3"}), Changed(newest["changes"]));
    // UTC time to the second.
    EXPECT_TRUE(std::regex_match(newest["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ("damaged", listed["entries"][1]["state"]);
    // The version before the first change is kept too.
    EXPECT_EQ((json{{"version", first}, {"state", "kept"}}), listed["start"]);
    EXPECT_EQ(0, listed["torn"]);
    EXPECT_EQ("", listed["problem"]);

    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        json body;
        int status;
        json expected;  // members of the answer, each as given
        std::string file;
    };
    // A version name that is never kept.
    const std::string unknown = "0123456789abcdef";
    // Lookups accept a leading part of a version (6 or 8 digits here). Comparing with the version
    // in use finds no differences, and a damaged or unknown version finds none either. Only the
    // first version, kept whole, is written back, restoring the original bytes.
    const Case cases[] = {
        {"the first version compared", http::verb::get, "/api/history/compare?version=" + first, nullptr, 200,
         {{"version", first}, {"lookup", "found"}, {"differences", {{{"key", "PickupSize"}, {"now", "3"}, {"then", "1.2"}}}}},
         latest},
        {"the version in use compared, by its first digits", http::verb::get,
         "/api/history/compare?version=" + SettingsVersion(latest).substr(0, 6), nullptr, 200,
         {{"lookup", "found"}, {"differences", json::array()}}, latest},
        {"a damaged version compared", http::verb::get, "/api/history/compare?version=" + between, nullptr, 200,
         {{"lookup", "damaged"}, {"differences", json::array()}}, latest},
        {"a version never kept compared", http::verb::get, "/api/history/compare?version=" + unknown, nullptr, 200,
         {{"lookup", "unknown"}, {"differences", json::array()}}, latest},
        {"a version never kept written back", http::verb::post, "/api/history/restore",
         {{"version", unknown}, {"expect", SettingsVersion(latest)}}, 422, {{"outcome", "bad-input"}, {"changes", json::array()}},
         latest},
        {"a damaged version written back", http::verb::post, "/api/history/restore",
         {{"version", between}, {"expect", SettingsVersion(latest)}}, 422, {{"outcome", "bad-input"}, {"changes", json::array()}},
         latest},
        {"the first version written back, by its first digits", http::verb::post, "/api/history/restore",
         {{"version", first.substr(0, 8)}, {"expect", SettingsVersion(latest)}}, 200,
         {{"outcome", "written"}, {"changes", {{{"key", "PickupSize"}, {"before", "3"}, {"after", "1.2"}}}}}, original},
    };
    for (const Case& c : cases) {
        // GET cases carry only the key; POST cases go through post, with the origin and the JSON
        // type.
        const Answer answer = c.method == http::verb::get ? send(c.method, c.target, api()) : post(c.target, c.body);
        EXPECT_EQ(c.status, answer.status) << c.what << ": " << answer.response.body();
        const json body = answer.body();
        // Only the members a case names are compared; others may be present.
        for (const auto& [member, value] : c.expected.items()) EXPECT_EQ(value, body[member]) << c.what << ": " << member;
        if (c.status == 422) {
            EXPECT_EQ(1u, body["problems"].size()) << c.what;
        }
        // Every case but the last leaves latest on disk; the restore writes the original bytes
        // back.
        EXPECT_EQ(c.file, ReadFile(settings)) << c.what;
        if (c.method == http::verb::get) {
            EXPECT_EQ(kept, FolderBytes(history)) << c.what << ": a look wrote";
        }
    }
    // The restore kept latest as the backup.
    EXPECT_EQ(latest, ReadFile(settings.string() + ".bak"));
    const std::string journal = ReadFile(history / "journal.jsonl");
    // rfind from size - 2 steps over the journal's final newline: for "a\nb\n" it finds position
    // 1, so the last line is "b\n", and parse accepts its trailing newline.
    const std::string lastLine = journal.substr(journal.rfind('\n', journal.size() - 2) + 1);
    EXPECT_EQ("restore", json::parse(lastLine)["source"]) << journal;
    const json after = send(http::verb::get, "/api/history", api()).body();
    // The restore is listed as a third change, on top.
    ASSERT_EQ(3u, after["entries"].size()) << after.dump();
    EXPECT_EQ("restore", after["entries"][0]["sourceText"]);
    EXPECT_EQ(first, after["entries"][0]["after"]);
    EXPECT_EQ("current", after["entries"][0]["state"]);
    // The entry before it, no longer current, is now kept.
    EXPECT_EQ("kept", after["entries"][1]["state"]);
    ASSERT_TRUE(said(first)) << checker->output();
    // Two sets and one restore make three writes.
    EXPECT_EQ(3u, writtenLines()) << checker->output();
}

// The page's poll sees the file changed in an editor: with a history there, the change is kept
// in it before the page hears of it; before any change through the tools, no history is begun.
TEST_F(PageServerTest, ThePollKeepsAChangeMadeOutsideOnceThereIsAHistory) {
    const std::filesystem::path history = game.path() / "Glimmerward-history";
    // Writes a whole new file beside the settings and renames it over them, as an editor might, so
    // the checker never reads a half-written file.
    const auto editOutside = [this](const std::string& from, const std::string& to) {
        std::string text = ReadFile(settings);
        text.replace(text.find(from), from.size(), to);
        game.write("outside.tmp", text);
        std::filesystem::rename(game.path() / "outside.tmp", settings);
    };
    const std::string seen = fileVersion();
    // Before any change through the tools there is no history folder, and an outside edit does not
    // start one.
    editOutside("TextAlpha = 255.0", "TextAlpha = 100");
    const json unseen = send(http::verb::get, "/api/state?since=" + seen, api()).body();
    EXPECT_EQ(fileVersion(), unseen["version"]);
    EXPECT_FALSE(std::filesystem::exists(history));

    set("PickupSize", "2");
    const std::string written = fileVersion();
    editOutside("TextAlpha = 100", "TextAlpha = 50");
    // After a write through the page the history exists, so this poll, naming the page's last
    // version, must find the outside edit.
    const json polled = send(http::verb::get, "/api/state?since=" + written, api()).body();
    EXPECT_EQ(fileVersion(), polled["version"]);
    EXPECT_FALSE(polled.contains("unchanged"));
    const json listed = send(http::verb::get, "/api/history", api()).body();
    ASSERT_EQ(2u, listed["entries"].size()) << listed.dump();
    const json& outside = listed["entries"][0];
    EXPECT_EQ("outside", outside["source"]);
    EXPECT_EQ("changed outside the tools", outside["sourceText"]);
    EXPECT_EQ(written, outside["before"]);
    EXPECT_EQ(fileVersion(), outside["after"]);
    EXPECT_EQ("current", outside["state"]);
    EXPECT_EQ((std::vector<std::string>{"TextAlpha: 100 -> 50"}), Changed(outside["changes"]));
    // The kept copy is named after its version and holds the file's bytes.
    EXPECT_EQ(ReadFile(settings), ReadFile(history / (fileVersion() + ".ini")));
    // Seen once, it is not kept again.
    const std::string journal = ReadFile(history / "journal.jsonl");
    // A second poll at the new version reports unchanged, and the journal is not appended to.
    EXPECT_EQ(true, send(http::verb::get, "/api/state?since=" + fileVersion(), api()).body()["unchanged"]);
    EXPECT_EQ(journal, ReadFile(history / "journal.jsonl"));
}

TEST_F(PageServerTest, APresetIsSavedListedAndAppliedAsOneChangeOfTheFile) {
    // An empty presets folder: no presets, and keys 1 to 9 all free.
    const json none = {{"presets", json::array()}, {"clashes", json::array()}, {"unreadable", false},
                       {"keys", json::object()}, {"free", {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"claimedTwice", json::array()}};
    EXPECT_EQ(none, send(http::verb::get, "/api/presets", api()).body());
    set("PickupSize", "2.5");
    const Answer saved = post("/api/presets/save", {{"name", "Big look"}, {"replace", false}});
    ASSERT_EQ(200, saved.status) << saved.response.body();
    EXPECT_EQ("written", saved.body()["outcome"]) << saved.response.body();
    EXPECT_EQ((json{"Big look"}), saved.body()["presets"]);
    EXPECT_EQ(1u, saved.body()["done"].size());
    const std::filesystem::path preset = presets() / "Big look.ini";
    const std::string first = ReadFile(preset);
    // The preset file is written with LF line endings and holds the value set before saving.
    EXPECT_NE(std::string::npos, first.find("\nPickupSize = 2.5\n")) << first;

    // One of that name in other case is there: nothing is written until the player says replace.
    set("TurnSpeed", "0.5");
    // Names match without regard to case.
    const Answer exists = post("/api/presets/save", {{"name", "BIG LOOK"}, {"replace", false}});
    ASSERT_EQ(200, exists.status) << exists.response.body();
    EXPECT_EQ("exists", exists.body()["outcome"]);
    EXPECT_EQ(first, ReadFile(preset));
    // Replacing writes into the existing file under its first spelling, now with the later
    // TurnSpeed.
    const Answer replaced = post("/api/presets/save", {{"name", "BIG LOOK"}, {"replace", true}});
    EXPECT_EQ("written", replaced.body()["outcome"]) << replaced.response.body();
    EXPECT_NE(std::string::npos, ReadFile(preset).find("\nTurnSpeed = 0.5\n")) << ReadFile(preset);
    // The saved preset took key number 1, the lowest free one.
    const json one = {{"presets", json::array({"Big look"})}, {"clashes", json::array()}, {"unreadable", false},
                      {"keys", {{"Big look", 1}}}, {"free", {2, 3, 4, 5, 6, 7, 8, 9}}, {"claimedTwice", json::array()}};
    EXPECT_EQ(one, send(http::verb::get, "/api/presets", api()).body());

    // Changed again, then the preset applied: every setting takes the preset's value in one version.
    const Answer moved = send(http::verb::post, "/api/change", change(),
                              json{{"expect", fileVersion()},
                                   {"set", {{{"key", "PickupSize"}, {"value", "3"}}, {{"key", "TurnSpeed"}, {"value", "0.25"}}}}}
                                  .dump());
    ASSERT_EQ(200, moved.status) << moved.response.body();
    const std::string before = ReadFile(settings);
    // Waits for the console to confirm the last write before counting writes and output, so the
    // apply's messages all come after heard.
    ASSERT_TRUE(said(SettingsVersion(before))) << checker->output();
    const std::size_t writtenBefore = writtenLines();
    const std::size_t heard = checker->output().size();
    // The preset is named in lower case.
    const Answer applied = post("/api/presets/apply", {{"name", "big look"}, {"expect", SettingsVersion(before)}});
    ASSERT_EQ(200, applied.status) << applied.response.body();
    EXPECT_EQ("written", applied.body()["outcome"]);
    // Two settings go back to the preset's values in one change.
    EXPECT_EQ(2u, applied.body()["changes"].size());
    EXPECT_EQ("2.5", applied.body()["changes"][0]["after"]);
    EXPECT_EQ("0.5", applied.body()["changes"][1]["after"]);
    EXPECT_EQ(std::vector<std::string>{}, DifferingSettings(settings, preset));
    // The backup is the file as it was just before applying.
    EXPECT_EQ(before, ReadFile(settings.string() + ".bak"));
    EXPECT_EQ(fileVersion(), applied.body()["state"]["version"]);
    // The file is as it was after the second change: its version again, said once more.
    ASSERT_TRUE(said(fileVersion(), heard)) << checker->output();
    EXPECT_EQ(writtenBefore + 1, writtenLines()) << checker->output();

    // Against the version before it, or of a preset that is not there: nothing is written.
    const std::string now = ReadFile(settings);
    // before is no longer the file's version.
    const Answer stale = post("/api/presets/apply", {{"name", "Big look"}, {"expect", SettingsVersion(before)}});
    EXPECT_EQ(409, stale.status);
    EXPECT_EQ("stale", stale.body()["outcome"]);
    // A preset that does not exist is bad input, with one problem named.
    const Answer missing = post("/api/presets/apply", {{"name", "Small look"}, {"expect", fileVersion()}});
    EXPECT_EQ(422, missing.status);
    EXPECT_EQ("bad-input", missing.body()["outcome"]);
    EXPECT_EQ(1u, missing.body()["problems"].size());
    EXPECT_EQ(now, ReadFile(settings));
}

TEST_F(PageServerTest, ADeletedPresetIsGoneAndNothingElseIs) {
    // Saved with no replace member; both are new names.
    for (const char* name : {"One", "Two"}) {
        ASSERT_EQ("written", post("/api/presets/save", {{"name", name}, {"replace", false}}).body()["outcome"]) << name;
    }
    // Deletion also matches names without regard to case.
    const Answer deleted = post("/api/presets/delete", {{"name", "one"}});
    ASSERT_EQ(200, deleted.status) << deleted.response.body();
    EXPECT_EQ("deleted", deleted.body()["outcome"]);
    EXPECT_EQ((json{"Two"}), deleted.body()["presets"]);
    EXPECT_FALSE(std::filesystem::exists(presets() / "One.ini"));
    EXPECT_TRUE(std::filesystem::exists(presets() / "Two.ini"));

    // A second delete of the same name answers 200 with not-found and one problem.
    const Answer again = post("/api/presets/delete", {{"name", "One"}});
    ASSERT_EQ(200, again.status) << again.response.body();
    EXPECT_EQ("not-found", again.body()["outcome"]);
    EXPECT_EQ(1u, again.body()["problems"].size());
    EXPECT_EQ((json{"Two"}), again.body()["presets"]);
#ifndef _WIN32
    // A link planted under a preset's name is no preset: it stays, and so does what it leads to.
    const std::filesystem::path kept = game.write("keep.ini", "PickupSize = 3\n");
    // A symbolic link named as a preset, leading to a file outside the presets folder.
    std::filesystem::create_symlink(kept, presets() / "Linked.ini");
    const Answer linked = post("/api/presets/delete", {{"name", "Linked"}});
    EXPECT_EQ("not-found", linked.body()["outcome"]) << linked.response.body();
    EXPECT_TRUE(std::filesystem::is_symlink(presets() / "Linked.ini"));
    EXPECT_EQ("PickupSize = 3\n", ReadFile(kept));

    // Two presets whose names differ only in case: both listed, and named as a clash; a name
    // spelt as neither is refused, one spelt as either removes that one alone.
    game.write("Glimmerward-presets/Dark.ini", "PickupSize = 2\n");
    // Two files whose names differ only in case, which a case-sensitive file system allows.
    game.write("Glimmerward-presets/dark.ini", "PickupSize = 3\n");
    // Two keeps key number 2 after One was deleted, so 1 is free again; the hand-made files carry
    // no key.
    const json clashing = {{"presets", {"Dark", "dark", "Two"}}, {"clashes", json::array({json::array({"Dark", "dark"})})},
                           {"unreadable", false}, {"keys", {{"Two", 2}}}, {"free", {1, 3, 4, 5, 6, 7, 8, 9}},
                           {"claimedTwice", json::array()}};
    EXPECT_EQ(clashing, send(http::verb::get, "/api/presets", api()).body());
    // DARK matches both spellings, so it is refused and the clash is named.
    const Answer neither = post("/api/presets/delete", {{"name", "DARK"}});
    EXPECT_EQ("bad-input", neither.body()["outcome"]) << neither.response.body();
    EXPECT_EQ(clashing["clashes"], neither.body()["clashes"]);
    EXPECT_TRUE(std::filesystem::exists(presets() / "Dark.ini") && std::filesystem::exists(presets() / "dark.ini"));
    const Answer exact = post("/api/presets/delete", {{"name", "dark"}});
    EXPECT_EQ("deleted", exact.body()["outcome"]) << exact.response.body();
    EXPECT_EQ("PickupSize = 2\n", ReadFile(presets() / "Dark.ini"));
    EXPECT_FALSE(std::filesystem::exists(presets() / "dark.ini"));
    EXPECT_EQ((json{"Dark", "Two"}), exact.body()["presets"]);
    EXPECT_EQ(json::array(), exact.body()["clashes"]);
#endif
    EXPECT_EQ(original, ReadFile(settings));
    // Work on presets never writes the settings file.
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

// Each preset's key number is listed with the free ones; one is set or cleared in the
// preset's header alone, and a number that another preset carries is refused.
TEST_F(PageServerTest, APresetsKeyNumberIsSetAndClearedAndATakenOneIsRefused) {
    for (const char* name : {"Night", "Day"}) {
        // Saved without a replace member.
        ASSERT_EQ("written", post("/api/presets/save", {{"name", name}}).body()["outcome"]) << name;
    }
    const std::string day = ReadFile(presets() / "Day.ini");
    const json listed = send(http::verb::get, "/api/presets", api()).body();
    // Key numbers go to presets in the order they were saved: Night 1, Day 2.
    EXPECT_EQ((json{{"Day", 2}, {"Night", 1}}), listed["keys"]);
    EXPECT_EQ((json{3, 4, 5, 6, 7, 8, 9}), listed["free"]);
    struct Case {
        const char* what;
        json body;
        int status;
        std::string outcome;  // for 200
        json keys;            // the list's afterwards
    };
    const json moved = {{"Day", 2}, {"Night", 5}};
    // Each row runs against the list the earlier rows left; only the first and the last change it,
    // and the last clears Night's number with null.
    const Case cases[] = {
        {"a free number", {{"name", "night"}, {"key", 5}}, 200, "written", moved},
        {"another's number", {{"name", "Day"}, {"key", 5}}, 200, "taken", moved},
        {"a number out of range", {{"name", "Day"}, {"key", 10}}, 200, "bad-input", moved},
        {"no such preset", {{"name", "Evening"}, {"key", 3}}, 200, "not-found", moved},
        {"a number as a text", {{"name", "Day"}, {"key", "3"}}, 400, "", moved},
        {"no number", {{"name", "Day"}}, 400, "", moved},
        {"none", {{"name", "Night"}, {"key", nullptr}}, 200, "written", {{"Day", 2}}},
    };
    for (const Case& c : cases) {
        const Answer answer = post("/api/presets/key", c.body);
        EXPECT_EQ(c.status, answer.status) << c.what << ": " << answer.response.body();
        if (c.status == 200) {
            EXPECT_EQ(c.outcome, answer.body()["outcome"]) << c.what;
            EXPECT_EQ(c.keys, answer.body()["keys"]) << c.what;
            // problems is empty exactly when the number was written.
            EXPECT_EQ(c.outcome == "written", answer.body()["problems"].empty()) << c.what << ": " << answer.response.body();
        }
        // The listing agrees with each answer's keys.
        EXPECT_EQ(c.keys, send(http::verb::get, "/api/presets", api()).body()["keys"]) << c.what;
    }
    // Clearing removes the key line from Night's header.
    EXPECT_EQ(std::string::npos, ReadFile(presets() / "Night.ini").find("key number")) << ReadFile(presets() / "Night.ini");
    // No row touched Day's file, including the rows that named it.
    EXPECT_EQ(day, ReadFile(presets() / "Day.ini"));

    // A number that two presets carry (one edited by hand) is listed with both.
    game.write("Glimmerward-presets/Dusk.ini", "# Glimmerward preset: Dusk\n# key number: 2\nPickupSize = 2\n");
    // A hand-edited preset carrying 2, as Day does, is listed with it; neither number is changed
    // by this.
    EXPECT_EQ((json{{{"key", 2}, {"presets", {"Day", "Dusk"}}}}), send(http::verb::get, "/api/presets", api()).body()["claimedTwice"]);
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

// The page's switch for the system-wide keys: on Windows they come on, take a press through the
// system's input, and go off again; natively the page says where they are instead.
TEST_F(PageServerTest, TheKeysAreSwitchedOnAndOffWhereTheSystemHasThem) {
    ASSERT_EQ("written", post("/api/presets/save", {{"name", "Night"}}).body()["outcome"]);
    const json off = send(http::verb::get, "/api/keys", api()).body();
    EXPECT_FALSE(off["on"]);
    // on must be a boolean.
    EXPECT_EQ(400, post("/api/keys/switch", {{"on", "yes"}}).status);
    EXPECT_EQ(403, send(http::verb::post, "/api/keys/switch", api(), R"({"on": true})").status);  // not from the page
#ifdef _WIN32
    EXPECT_TRUE(off["available"]);
    ASSERT_EQ(11u, off["keys"].size()) << off;
    // Each key is listed with its combination and what it does; the first applies preset 1, Night,
    // and all the keys start off.
    EXPECT_EQ((json{{"key", "Ctrl+Shift+F1"}, {"does", "preset 1: \"Night\""}, {"state", "off"}}), off["keys"][0]);

    // Reads PickupSize as the plug-in would, from the file on disk.
    const auto pickupSize = [this] {
        return SettingValueText(*FindPickupSetting("PickupSize"), ReadPickupSettingsFile(settings.string().c_str()).values);
    };
    // Night was saved with the file's values, so this is Night's PickupSize.
    const std::string night = pickupSize();
    const json on = post("/api/keys/switch", {{"on", true}}).body();
    EXPECT_TRUE(on["on"]);
    for (const json& listed : on["keys"]) EXPECT_EQ("on", listed["state"]) << listed;
    set("PickupSize", "3");
    // A press through the system's input, as a keyboard makes it.
    ASSERT_TRUE(TypeKey(DefaultKeyModifiers, 1));
    EXPECT_TRUE(checker->waitForOutput([](const std::string& out) { return out.find("Ctrl+Shift+F1  preset \"Night\"") != std::string::npos; }, 20))
        << checker->output();
    // Ctrl+Shift+F1 applied Night, bringing PickupSize back from 3.
    EXPECT_EQ(night, pickupSize());
    // The page's state follows the key's write.
    EXPECT_EQ(fileVersion(), state()["version"]);

    EXPECT_FALSE(post("/api/keys/switch", {{"on", false}}).body()["on"]);
    EXPECT_TRUE(checker->waitForOutput([](const std::string& out) { return out.find("The keys are off.") != std::string::npos; }, 20));
    // Given back: another program has every key now.
    const SystemKeys again(DefaultKeyModifiers, [](const SystemKey&) {});
    // Only after the checker let go can this process register every key.
    ASSERT_EQ(SystemKeysStart::Listening, again.started().kind);
    for (const KeyRegistration& registration : again.started().keys) {
        EXPECT_EQ(KeyState::On, registration.state) << "F" << registration.key.functionKey;
    }
#else
    EXPECT_FALSE(off["available"]);
    EXPECT_NE(std::string::npos, off["why"].get<std::string>().find("There are no system-wide keys here")) << off;
    EXPECT_FALSE(post("/api/keys/switch", {{"on", true}}).body()["on"]);
    EXPECT_EQ(original, ReadFile(settings));
#endif
}

TEST_F(PageServerTest, SharesTheTextOfTheCurrentSettingsAndOfAPresetAsTheCommandLineExportsThem) {
    set("PickupSize", "2.5");
    ASSERT_EQ("written", post("/api/presets/save", {{"name", "My look"}}).body()["outcome"]);
    set("TurnSpeed", "0.5");

    // Without a name, the current settings are shared.
    const Answer current = send(http::verb::get, "/api/share", api());
    ASSERT_EQ(200, current.status) << current.response.body();
    const std::string text = current.body()["text"];
    EXPECT_TRUE(text.starts_with("# Glimmerward settings\n")) << text;
    // The two changed settings appear on consecutive lines, in this order.
    EXPECT_NE(std::string::npos, text.find("\nPickupSize = 2.5\nTurnSpeed = 0.5\n")) << text;
    // The page's text equals what --export prints once the carriage returns are removed.
    EXPECT_EQ(CheckerPrints({"--export", game.path().string()}), text);

    // The preset name is percent-encoded and spelt in a different case.
    const Answer preset = send(http::verb::get, "/api/share?name=my%20LOOK", api());
    ASSERT_EQ(200, preset.status) << preset.response.body();
    const std::string presetText = preset.body()["text"];
    EXPECT_TRUE(presetText.starts_with("# Glimmerward preset: My look\n")) << presetText;
    // Saved before TurnSpeed changed, the preset has no TurnSpeed line.
    EXPECT_EQ(std::string::npos, presetText.find("TurnSpeed")) << presetText;
    EXPECT_EQ(CheckerPrints({"--export", "My look", game.path().string()}), presetText);

    const Answer missing = send(http::verb::get, "/api/share?name=Your%20look", api());
    // An unknown preset gives 404 with a JSON body naming one problem, unlike the plain-text
    // refusals of bad requests.
    EXPECT_EQ(404, missing.status);
    EXPECT_EQ("application/json", missing.response[http::field::content_type]);
    EXPECT_EQ(1u, missing.body()["problems"].size()) << missing.response.body();
}

// A pasted text with two mistakes is shown with them and with what it would change; nothing is
// written until the player confirms, and then what the plug-in reads from it is applied.
TEST_F(PageServerTest, APreviewOfATextWithTwoMistakesListsThemAndWritesNothingUntilApplied) {
    const std::string text = "# Glimmerward preset: Friend\r\nPickupSize = 1,5\r\nVolume = 3\r\nTurnSpeed = 0.5\r\n";
    const json settingsNow = state()["settings"];
    // The value the page showed for a setting before the preview; empty when no setting has that
    // key.
    const auto valueNow = [&settingsNow](const std::string& wanted) {
        for (const json& setting : settingsNow) {
            if (setting["key"] == wanted) return setting["value"].get<std::string>();
        }
        return std::string();
    };
    const Answer preview = post("/api/share/preview", {{"text", text}});
    ASSERT_EQ(200, preview.status) << preview.response.body();
    const json shown = preview.body();
    // Mistakes are reported without refusing the text.
    EXPECT_EQ(json(false), shown["refused"]);
    EXPECT_EQ("Friend", shown["name"]);
    // Problems come in line order, each starting with its line number.
    ASSERT_EQ(2u, shown["problems"].size()) << shown.dump();
    const std::string comma = shown["problems"][0];
    const std::string unknown = shown["problems"][1];
    EXPECT_TRUE(comma.starts_with("line 2: ") && comma.find("decimal comma") != std::string::npos) << comma;
    EXPECT_TRUE(unknown.starts_with("line 3: ") && unknown.find("unknown key") != std::string::npos) << unknown;
    // The preview shows what would be read: "1,5" gives 1, and the unknown Volume changes nothing.
    EXPECT_EQ((json{{{"key", "PickupSize"}, {"now", valueNow("PickupSize")}, {"then", "1"}},
                    {{"key", "TurnSpeed"}, {"now", valueNow("TurnSpeed")}, {"then", "0.5"}}}),
              shown["changes"]);
    EXPECT_EQ(original, ReadFile(settings));
    // A preview neither writes the file nor creates the presets folder.
    EXPECT_FALSE(std::filesystem::exists(presets()));

    const Answer applied = post("/api/share/apply", {{"text", text}, {"expect", SettingsVersion(original)}});
    ASSERT_EQ(200, applied.status) << applied.response.body();
    EXPECT_EQ("written", applied.body()["outcome"]);
    // The before values are those of the release file.
    EXPECT_EQ((std::vector<std::string>{"PickupSize: 1.2 -> 1", "TurnSpeed: 0.0030566407 -> 0.5"}),
              Changed(applied.body()["changes"]));
    const std::filesystem::path pasted = game.write("pasted.txt", text);
    // The settings file now reads, setting by setting, as the pasted text does.
    EXPECT_EQ(std::vector<std::string>{}, DifferingSettings(settings, pasted));
    EXPECT_EQ(original, ReadFile(settings.string() + ".bak"));
    ASSERT_TRUE(said(fileVersion())) << checker->output();
    EXPECT_EQ(1u, writtenLines()) << checker->output();
}

// A text as a chat delivered it: the preview says in one line what was repaired, and shows
// what the text as it was made would change. Cut off on its way, it is refused in the preview,
// when applied and when saved, and nothing is written.
TEST_F(PageServerTest, APastedTextIsRepairedAsAChatDeliveredItAndACutOffOneIsRefused) {
    // Four lines quoted with "> ", one of them holding a non-breaking space before "="; the header
    // announces two settings, but only one follows.
    const std::string head =
        "> # Glimmerward preset: Friend\n> # made by glimmerward-check 1.0.0; every setting not listed has its default\n"
        "> # 2 settings follow\n> PickupSize\xC2\xA0= 3\n";
    const std::string whole = head + "> TurnSpeed = 0.5\n";
    // The exact problem text expected wherever the cut-off text is used.
    const std::vector<std::string> cutOff = {"the shared text stops after setting 1 of 2: ask for the whole text"};

    const Answer refused = post("/api/share/preview", {{"text", head}});
    ASSERT_EQ(200, refused.status) << refused.response.body();
    EXPECT_EQ(json(true), refused.body()["refused"]);
    EXPECT_EQ(json(cutOff), refused.body()["problems"]);
    // Four quote markers, one per line of head.
    EXPECT_EQ("repaired a non-breaking space and 4 quote markers (>)", refused.body()["repaired"]);
    EXPECT_EQ(json::array(), refused.body()["changes"]);
    const Answer notApplied = post("/api/share/apply", {{"text", head}, {"expect", SettingsVersion(original)}});
    EXPECT_EQ(422, notApplied.status);
    EXPECT_EQ("bad-input", notApplied.body()["outcome"]);
    EXPECT_EQ(json(cutOff), notApplied.body()["problems"]);
    // Saving a preset from the text is refused in the same words.
    const Answer notSaved = post("/api/presets/save", {{"name", "Friend"}, {"text", head}});
    EXPECT_EQ("bad-input", notSaved.body()["outcome"]);
    EXPECT_EQ(json(cutOff), notSaved.body()["problems"]);
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_FALSE(std::filesystem::exists(presets()));
    EXPECT_EQ(0u, writtenLines()) << checker->output();

    const Answer preview = post("/api/share/preview", {{"text", whole}});
    ASSERT_EQ(200, preview.status) << preview.response.body();
    EXPECT_EQ(json(false), preview.body()["refused"]);
    EXPECT_EQ(json::array(), preview.body()["problems"]);
    // One more quoted line makes five markers; the text is now whole, and nothing is refused.
    EXPECT_EQ("repaired a non-breaking space and 5 quote markers (>)", preview.body()["repaired"]);
    EXPECT_EQ("Friend", preview.body()["name"]);
    EXPECT_EQ(2u, preview.body()["changes"].size()) << preview.response.body();
    const Answer applied = post("/api/share/apply", {{"text", whole}, {"expect", SettingsVersion(original)}});
    ASSERT_EQ(200, applied.status) << applied.response.body();
    // The non-breaking space did not stop PickupSize from being read as 3.
    EXPECT_EQ((std::vector<std::string>{"PickupSize: 1.2 -> 3", "TurnSpeed: 0.0030566407 -> 0.5"}),
              Changed(applied.body()["changes"]));
}

// JSON may send every byte of a text as six: a text of the largest size gets through so, and
// one byte more is refused in words, not by the request's size.
TEST_F(PageServerTest, ATextOver64KiBIsRefusedInWordsEvenWithEveryByteEscaped) {
    // Each line is 2 + 61 + 1 = 64 bytes, so the loop stops after 1024 lines at exactly 65536
    // bytes, and one more newline makes 65537.
    std::string full;
    while (full.size() < 64 * 1024) full += "# " + std::string(61, 'x') + "\n";
    struct Case {
        const char* what;
        std::string text;
        bool refused;
    };
    const Case cases[] = {{"64 KiB", full, false}, {"a byte more", full + "\n", true}};
    for (const Case& c : cases) {
        // At six bytes per byte, the 64 KiB text becomes a JSON body of over 384 KiB.
        const std::string escaped = JsonEscaped(c.text);
        // The body is built by hand so that the escapes reach the page as they are.
        const Answer preview = send(http::verb::post, "/api/share/preview", change(), "{\"text\": \"" + escaped + "\"}");
        // Even the larger body gets a 200 answer, with the refusal given in words.
        ASSERT_EQ(200, preview.status) << c.what << ": " << preview.response.body();
        EXPECT_EQ(json(c.refused), preview.body()["refused"]) << c.what;
        EXPECT_EQ(json::array(), preview.body()["changes"]) << c.what;
        const Answer applied = send(http::verb::post, "/api/share/apply", change(),
                                    "{\"expect\": \"" + SettingsVersion(original) + "\", \"text\": \"" + escaped + "\"}");
        // The full text is only comment lines, so applying it changes nothing; one byte more is
        // bad input.
        EXPECT_EQ(c.refused ? "bad-input" : "unchanged", applied.body()["outcome"]) << c.what;
        if (!c.refused) continue;
        EXPECT_EQ(422, applied.status) << c.what;
        ASSERT_EQ(1u, preview.body()["problems"].size()) << c.what;
        EXPECT_NE(std::string::npos, preview.body()["problems"][0].get<std::string>().find("more than the 64 KiB")) << c.what;
        // Preview and apply refuse in the same words.
        EXPECT_EQ(preview.body()["problems"], applied.body()["problems"]) << c.what;
    }
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

TEST_F(PageServerTest, RefusesEveryRequestThatBreaksTheRulesAndChangesNothing) {
    const std::string good = setBody(SettingsVersion(original), "PickupSize", "2.5");
    // Removes every field of that name.
    const auto without = [](Fields fields, const std::string& name) {
        std::erase_if(fields, [&name](const auto& field) { return field.first == name; });
        return fields;
    };
    // Replaces every field of that name with a single value.
    const auto with = [](Fields fields, const std::string& name, const std::string& value) {
        std::erase_if(fields, [&name](const auto& field) { return field.first == name; });
        fields.emplace_back(name, value);
        return fields;
    };
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        Fields fields;
        std::string body;
        int status;
    };
    // A key of the right length and form that is not the page's.
    const std::string wrongKey(64, 'a');
    const std::string passed = pass();
    // Expected statuses: 403 where the key, pass, host or origin is missing or wrong; 400 for a
    // duplicate cookie, broken JSON, or a missing or mistyped member; 405 for a wrong method; 415
    // for a type other than JSON; and 404 for a path that is not served.
    const Case cases[] = {
        {"the page at a foreign host", http::verb::get, "/?key=" + key, {{"Host", "evil.example:" + port}}, "", 403},
        {"the page without the key", http::verb::get, "/", {}, "", 403},
        {"the page with a wrong key", http::verb::get, "/?key=" + wrongKey, {}, "", 403},
        {"the page with a wrong pass", http::verb::get, "/", {{"Cookie", passName() + "=" + wrongKey}}, "", 403},
        {"the page with the key as its pass", http::verb::get, "/", {{"Cookie", passName() + "=" + key}}, "", 403},
        {"the style without the pass", http::verb::get, "/page.css", {}, "", 403},
        {"the style with the key in the query", http::verb::get, "/page.css?key=" + key, {}, "", 403},
        {"a module with the key as a header", http::verb::get, "/modules/main.js", api(), "", 403},
        {"the page with the pass twice", http::verb::get, "/", {{"Cookie", passed}, {"Cookie", passed}}, "", 400},
        {"the style by POST", http::verb::post, "/page.css", {{"Cookie", passed}}, "", 405},
        {"the state without the key", http::verb::get, "/api/state", {}, "", 403},
        {"the state with a wrong key", http::verb::get, "/api/state", {{"X-Glimmerward-Key", wrongKey}}, "", 403},
        {"the state at a foreign host", http::verb::get, "/api/state", with(api(), "Host", "evil.example:" + port), "", 403},
        {"a change without the key", http::verb::post, "/api/change", without(change(), "X-Glimmerward-Key"), good, 403},
        {"a change with the key in the query", http::verb::post, "/api/change?key=" + key,
         without(change(), "X-Glimmerward-Key"), good, 403},
        {"a change at a foreign host", http::verb::post, "/api/change", with(change(), "Host", "evil.example:" + port), good, 403},
        {"a change from a foreign origin", http::verb::post, "/api/change", with(change(), "Origin", "http://evil.example"), good, 403},
        {"a change without an origin", http::verb::post, "/api/change", without(change(), "Origin"), good, 403},
        {"a change as plain text", http::verb::post, "/api/change", with(change(), "Content-Type", "text/plain"), good, 415},
        {"a change as broken JSON", http::verb::post, "/api/change", change(), good.substr(0, good.size() - 1), 400},
        {"a change without expect", http::verb::post, "/api/change", change(), R"({"set": [{"key": "PickupSize", "value": "2.5"}]})", 400},
        {"a change of a number, not a text", http::verb::post, "/api/change", change(),
         json{{"expect", SettingsVersion(original)}, {"set", {{{"key", "PickupSize"}, {"value", 2.5}}}}}.dump(), 400},
        {"an unknown path", http::verb::get, "/api/files?name=Glimmerward.ini", api(), "", 404},
        {"the state by POST", http::verb::post, "/api/state", change(), good, 405},
        {"a change by GET", http::verb::get, "/api/change", api(), "", 405},
        {"the page by POST", http::verb::post, "/?key=" + key, change(), good, 405},
        {"the presets without the key", http::verb::get, "/api/presets", {}, "", 403},
        {"a preset saved with a wrong key", http::verb::post, "/api/presets/save",
         with(change(), "X-Glimmerward-Key", wrongKey), R"({"name": "Mine"})", 403},
        {"a preset applied from a foreign origin", http::verb::post, "/api/presets/apply",
         with(change(), "Origin", "http://evil.example"), json{{"name", "Mine"}, {"expect", SettingsVersion(original)}}.dump(), 403},
        {"a preset deleted from a foreign origin", http::verb::post, "/api/presets/delete",
         with(change(), "Origin", "http://evil.example"), R"({"name": "Mine"})", 403},
        {"a key number set from a foreign origin", http::verb::post, "/api/presets/key",
         with(change(), "Origin", "http://evil.example"), R"({"name": "Mine", "key": 1})", 403},
        {"a key number set without the page's key", http::verb::post, "/api/presets/key",
         without(change(), "X-Glimmerward-Key"), R"({"name": "Mine", "key": 1})", 403},
        {"a share text with a wrong key", http::verb::get, "/api/share", {{"X-Glimmerward-Key", wrongKey}}, "", 403},
        {"a shared text applied from a foreign origin", http::verb::post, "/api/share/apply",
         with(change(), "Origin", "http://evil.example"),
         json{{"text", "PickupSize = 2.5\n"}, {"expect", SettingsVersion(original)}}.dump(), 403},
        {"a shared text previewed as plain text", http::verb::post, "/api/share/preview",
         with(change(), "Content-Type", "text/plain"), R"({"text": "PickupSize = 2.5\n"})", 415},
        {"a preset saved without a name", http::verb::post, "/api/presets/save", change(), R"({"replace": true})", 400},
        {"a preset saved by GET", http::verb::get, "/api/presets/save", api(), "", 405},
        {"the history without the key", http::verb::get, "/api/history", {}, "", 403},
        {"a comparison without the key", http::verb::get, "/api/history/compare?version=" + SettingsVersion(original), {}, "", 403},
        {"a comparison that names no version", http::verb::get, "/api/history/compare", api(), "", 400},
        {"a version written back from a foreign origin", http::verb::post, "/api/history/restore",
         with(change(), "Origin", "http://evil.example"),
         json{{"version", SettingsVersion(original)}, {"expect", SettingsVersion(original)}}.dump(), 403},
        {"a version written back without one", http::verb::post, "/api/history/restore", change(),
         json{{"expect", SettingsVersion(original)}}.dump(), 400},
        {"a version written back by GET", http::verb::get, "/api/history/restore", api(), "", 405},
    };
    for (const Case& c : cases) {
        const Answer answer = send(c.method, c.target, c.fields, c.body);
        EXPECT_EQ(c.status, answer.status) << c.what << ": " << answer.response.body();
        // Every refusal, whatever its status, is plain text and not cached.
        EXPECT_EQ("text/plain; charset=utf-8", answer.response[http::field::content_type]) << c.what;
        EXPECT_EQ("no-store", answer.response[http::field::cache_control]) << c.what;
    }
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_FALSE(std::filesystem::exists(presets()));
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

// A change's type is JSON's, in any case, with parameters or without; the query is
// read as a query, whatever else it holds. Every change here is against an older version, so
// one that is taken is answered as stale and nothing is written.
TEST_F(PageServerTest, TakesJsonInAnyCaseAndFindsAQueryValueAmongOthers) {
    // An expect taken from other bytes, so any change that gets past the type check is answered
    // 409 and nothing is written.
    const std::string stale = setBody(SettingsVersion("PickupSize = 9\r\n"), "PickupSize", "2.5");
    // change() with its Content-Type replaced, or removed when type is empty.
    const auto typed = [this](const std::string& type) {
        Fields fields = change();
        std::erase_if(fields, [](const auto& field) { return field.first == "Content-Type"; });
        if (!type.empty()) fields.emplace_back("Content-Type", type);
        return fields;
    };
    const std::string version = SettingsVersion(original);
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        Fields fields;
        int status;
        bool unchanged;  // whether the state came as unchanged
    };
    // The type is compared without regard to case and with parameters allowed, but a missing type,
    // a longer name or an iso-8859-1 charset gives 415. The query is percent-decoded and searched
    // among other pairs, and the first since is the one used. %zz, an encoded path or an absolute
    // target gives 404.
    const Case cases[] = {
        {"JSON", http::verb::post, "/api/change", typed("application/json"), 409, false},
        {"JSON in other case, with a charset", http::verb::post, "/api/change", typed("Application/JSON; charset=UTF-8"), 409, false},
        {"JSON with a quoted parameter", http::verb::post, "/api/change", typed("application/json ; charset=\"utf-8\""), 409, false},
        {"no type", http::verb::post, "/api/change", typed(""), 415, false},
        {"another type", http::verb::post, "/api/change", typed("application/jsonx"), 415, false},
        {"JSON in another charset", http::verb::post, "/api/change", typed("application/json; charset=iso-8859-1"), 415, false},
        {"the version asked for", http::verb::get, "/api/state?since=" + version, api(), 200, true},
        {"the version among other things", http::verb::get, "/api/state?x=1&since=" + version + "&since=0", api(), 200, true},
        {"another version", http::verb::get, "/api/state?since=0123456789abcdef", api(), 200, false},
        {"the version percent-encoded", http::verb::get, "/api/state?%73ince=" + PercentEncoded(version), api(), 200, true},
        {"a query that is not one", http::verb::get, "/api/state?since=%zz", api(), 404, false},
        {"the state with an empty query", http::verb::get, "/api/state?", api(), 200, false},
        {"the state spelt otherwise", http::verb::get, "/api/%73tate", api(), 404, false},
        {"no path", http::verb::get, "http://127.0.0.1:" + port + "/api/state", api(), 404, false},
    };
    for (const Case& c : cases) {
        // Only POST cases carry the stale body.
        const Answer answer = send(c.method, c.target, c.fields, c.method == http::verb::post ? stale : "");
        EXPECT_EQ(c.status, answer.status) << c.what << ": " << answer.response.body();
        if (c.status == 200) {
            // unchanged appears only when since matched the current version.
            EXPECT_EQ(c.unchanged, answer.body().contains("unchanged")) << c.what;
        }
    }
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

TEST_F(PageServerTest, RefusesAHeaderGivenTwiceThatDecidesHowTheRequestIsTaken) {
    const std::string good = setBody(SettingsVersion(original), "PickupSize", "2.5");
    // The real length of the body, given twice in one case.
    const std::string length = std::to_string(good.size());
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        Fields fields;
    };
    const Fields ownHost = {{"Host", "127.0.0.1:" + port}};
    // Adds another field without removing the first.
    const auto twice = [](Fields fields, const std::string& name, const std::string& value) {
        fields.emplace_back(name, value);
        return fields;
    };
    // api() has no Host, so the Host fields a case gives are the only ones sent; every case gives
    // a deciding header twice, even with equal values, and expects 400.
    const Case cases[] = {
        {"the page's host twice", http::verb::get, "/api/state", twice(twice(api(), "Host", "127.0.0.1:" + port), "Host", "127.0.0.1:" + port)},
        {"the page's host, then a foreign one", http::verb::get, "/api/state",
         twice(twice(api(), "Host", "127.0.0.1:" + port), "Host", "evil.example:" + port)},
        {"the page with the host twice", http::verb::get, "/?key=" + key, twice(ownHost, "Host", "127.0.0.1:" + port)},
        {"the key twice", http::verb::post, "/api/change", twice(change(), "X-Glimmerward-Key", key)},
        {"the origin twice", http::verb::post, "/api/change", twice(change(), "Origin", "http://127.0.0.1:" + port)},
        {"the content type twice", http::verb::post, "/api/change", twice(change(), "Content-Type", "application/json")},
        {"the length twice", http::verb::post, "/api/change", twice(twice(change(), "Content-Length", length), "Content-Length", length)},
    };
    for (const Case& c : cases) {
        const Answer answer = send(c.method, c.target, c.fields, c.method == http::verb::post ? good : "");
        EXPECT_EQ(400, answer.status) << c.what << ": " << answer.response.body();
        EXPECT_EQ("text/plain; charset=utf-8", answer.response[http::field::content_type]) << c.what;
    }
    EXPECT_EQ(original, ReadFile(settings));
    EXPECT_EQ(0u, writtenLines()) << checker->output();
}

TEST_F(PageServerTest, AnswersOneConnectionWhileAnotherWaitsInTheMiddleOfItsRequest) {
    asio::io_context io;
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port)));
    tcp::socket waiting(io);
    waiting.connect(server);
    const std::string request = "GET /api/state?since=" + SettingsVersion(original) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                port + "\r\nX-Glimmerward-Key: " + key + "\r\n\r\n";
    // Sends only the first 20 bytes, leaving the request unfinished on this connection.
    asio::write(waiting, asio::buffer(request.substr(0, 20)));

    // Another connection, kept open for two requests, is answered meanwhile.
    tcp::socket other(io);
    other.connect(server);
    beast::flat_buffer buffer;
    // Two requests on one connection, with one buffer kept across reads since it may hold bytes
    // past an answer.
    for (int i = 0; i < 2; ++i) {
        asio::write(other, asio::buffer(request));
        http::response<http::string_body> response;
        http::read(other, buffer, response);
        EXPECT_EQ(200, response.result_int());
        // Both requests ask since the current version, so each answer is unchanged.
        EXPECT_EQ(true, json::parse(response.body())["unchanged"]);
    }

    // The rest of the first request, sent after the other connection was served, still gets its
    // answer.
    asio::write(waiting, asio::buffer(request.substr(20)));
    beast::flat_buffer rest;
    http::response<http::string_body> response;
    http::read(waiting, rest, response);
    EXPECT_EQ(200, response.result_int());
}

// Other programs on this computer press on the page without its key. The browser, which has
// the key, is answered again and again all the while; afterwards the page works and every
// socket they took has been given back.
TEST_F(PageServerTest, AnswersTheKeyAgainAndAgainWhileOtherProgramsPressOnThePage) {
#ifndef _WIN32
    // The raise applies to this process only, which holds hundreds of sockets; it comes before the
    // checker's descriptors are counted.
    RaiseOwnDescriptorLimit();
    // The checker's open descriptors before any load, to compare with after each case.
    const std::set<int> before = OpenDescriptors(checker->pid());
#endif
    struct Case {
        const char* what;
        Attack::Kind kind;
        int connections;
    };
    // Each case runs on its own, and its connections are closed before the next begins.
    const Case cases[] = {
        {"300 silent sockets", Attack::Kind::Silent, 300},
        {"150 sockets sending their headers a byte a second", Attack::Kind::SlowHeaders, 150},
        {"a burst of requests on 16 connections", Attack::Kind::Burst, 16},
    };
    for (const Case& c : cases) {
        {
            // Its destructor at the end of the block stops the connections' thread.
            const Attack attack(server(), c.kind, c.connections);
            // Every connection must have got through at least once before the keyed requests
            // begin.
            ASSERT_TRUE(attack.underWay(StartSeconds)) << c.what;
            // Spread over several seconds: past the moment when the page first closes the slow ones.
            for (int i = 0; i < 8; ++i) {
                // Each keyed request must be answered with 200 while the load lasts.
                const Answer answer = send(http::verb::get, "/api/state", api());
                EXPECT_EQ(200, answer.status) << c.what << ": " << answer.response.body();
                // Eight requests half a second apart span about four seconds.
                Pause(0.5);
            }
        }
        // After the load, the page itself is still served.
        const Answer page = send(http::verb::get, "/?key=" + key, {});
        EXPECT_EQ(200, page.status) << c.what << ": " << page.response.body();
#ifndef _WIN32
        std::set<int> now;
        // The checker gets back to exactly the descriptors it had before, within StartSeconds.
        EXPECT_TRUE(Eventually([&] { return (now = OpenDescriptors(checker->pid())) == before; }, StartSeconds))
            << c.what << ": " << now.size() << " descriptors open, " << before.size() << " before";
#endif
    }
}

#ifdef _WIN32
// Double-clicked in Explorer, the checker is alone in a console of its own and is given no
// arguments: it checks the folder it lies in, then serves the page there until its window
// closes. Where it can make no settings file, there is no page and it waits for Enter.
TEST(PageOnDoubleClick, ShowsTheSummaryThenServesThePageOfItsOwnFolder) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("Glimmerward.ini", ReadFile(GLIMMERWARD_RELEASE_INI));
    // The checker is copied into the game folder, so with no arguments it checks the folder it
    // lies in.
    const std::filesystem::path program = game.path() / "glimmerward-check.exe";
    std::filesystem::copy_file(CheckerProgram(), program);

    // A console of its own and no arguments, as a double click gives.
    ChildProcess checker({program.string()}, ChildProcess::Console::Own);
    ASSERT_TRUE(checker.started());
    const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?key=([0-9a-f]{64}))");
    ASSERT_TRUE(checker.waitForOutput(
        [](const std::string& out) { return out.find("close this window to stop") != std::string::npos; }, StartSeconds))
        << checker.output();
    // The output at the moment the page says how to stop it.
    const std::string out = checker.output();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, address)) << out;
    // The report's summary comes first, then the page's address.
    EXPECT_LT(out.find("Nothing looks wrong."), out.find(found[0].str())) << out;
    // A page is being served, so there is no wait for Enter.
    EXPECT_EQ(std::string::npos, out.find("Press Enter")) << out;
    // The version is for --expect, which a double click cannot give.
    EXPECT_EQ(std::string::npos, out.find("version of the settings file")) << out;

    asio::io_context io;
    tcp::socket socket(io);
    // The page is reached at the port and with the key it printed.
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(found[1]))});
    http::request<http::string_body> request{http::verb::get, "/?key=" + found[2].str(), 11};
    request.set(http::field::host, "127.0.0.1:" + found[1].str());
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(200, response.result_int());
}

TEST(PageOnDoubleClick, NoPageWhereNoSettingsFileCanBeMadeAndItWaitsForEnterAsBefore) {
    // An empty folder: there is no game, so no settings file can be made.
    TempFolder notAGame;
    const std::filesystem::path program = notAGame.path() / "glimmerward-check.exe";
    std::filesystem::copy_file(CheckerProgram(), program);

    // Its input is empty: the wait for Enter ends at once.
    ChildProcess checker({program.string()}, ChildProcess::Console::Own);
    ASSERT_TRUE(checker.started());
    // Exit status 2 is expected for this case.
    EXPECT_EQ(2, checker.finish()) << checker.output();
    EXPECT_NE(std::string::npos, checker.output().find("Press Enter to close this window.")) << checker.output();
    // No address is printed.
    EXPECT_EQ(std::string::npos, checker.output().find("http://")) << checker.output();
}
#else
TEST_F(PageServerTest, StopsOnSigtermWithTheReportsStatus) {
    // Exit status 0 is expected after SIGTERM, as for the report on the release file.
    EXPECT_EQ(0, checker->terminate()) << checker->output();
}

TEST_F(PageServerTest, StopsOnSigtermWithTheReportsStatusDuringABurstOfRequests) {
    // Burst connections are in progress when the signal comes.
    const Attack attack(server(), Attack::Kind::Burst, 16);
    ASSERT_TRUE(attack.underWay(StartSeconds));
    EXPECT_EQ(0, checker->terminate()) << checker->output();
}

// Out of descriptors, the page cannot take a connection: it waits between tries instead of
// spinning, and takes the connection once a descriptor is free again.
TEST_F(PageServerTest, WaitsWithoutSpinningWhileItHasNoDescriptorLeftAndAnswersAfterwards) {
    const int pid = checker->pid();
    // It has served the browser before, as it has whenever a page is open. (The sanitizers'
    // first check of a type opens a pipe: without descriptors it fails and reports falsely.)
    const std::set<int> open = OpenDescriptors(pid);
    // One request first, then a wait until the descriptors are back to the set from before it, so
    // that none is still in use.
    ASSERT_EQ(200, send(http::verb::get, "/api/state", api()).status);
    ASSERT_TRUE(Eventually([&] { return OpenDescriptors(pid) == open; }, StartSeconds));
    rlimit limit{};
    // Reads the checker's own limits, to restore them later.
    ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, nullptr, &limit));
    // Its lowest free number as the limit: the next descriptor it opens is refused.
    rlimit none = limit;
    // Sets the limit to the lowest number not open: with 0 to 6 and 8 open, it is 7, and the next
    // descriptor, which would be 7, is refused because it is not below the limit.
    none.rlim_cur = 0;
    while (open.count(static_cast<int>(none.rlim_cur)) > 0) ++none.rlim_cur;
    ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, &none, nullptr));

    // The system takes the connection and the request; the page cannot accept it yet.
    asio::io_context io;
    beast::tcp_stream waiting(io);
    // The system completes the connection before the page accepts it.
    waiting.connect(server());
    const std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Glimmerward-Key: " + key + "\r\n\r\n";
    // The whole request is already waiting while the page cannot take the connection.
    asio::write(waiting.socket(), asio::buffer(request));
    // Processor time is measured over three seconds of waiting.
    const double cpuBefore = CpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    Pause(3);
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // No byte of an answer has arrived.
    EXPECT_EQ(0u, waiting.socket().available()) << "answered without a descriptor";
    // Less than a fifth of the wall time, so the page is not retrying in a tight loop.
    EXPECT_LT(cpu, 0.2 * wall) << cpu << " s of processor time in " << wall << " s";

    // With the old limit back, the waiting connection is accepted and answered.
    ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, &limit, nullptr));
    const Answer answer = ReadAnswer(io, waiting);
    EXPECT_EQ(200, answer.status) << answer.response.body() << "\n" << checker->output();
}
#endif

}  // namespace
