#include "page/PageServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/params_view.hpp>

#ifdef _WIN32
#include <boost/asio/windows/object_handle.hpp>
#include <windows.h>
#endif

#include "page/EmbeddedFiles.h"
#include "words/KeyWords.h"
#include "page/PageChange.h"
#include "page/PageHistory.h"
#include "page/PageKey.h"
#include "page/PageKeys.h"
#include "page/PageLanguage.h"
#include "page/PagePresets.h"
#include "presets/Presets.h"
#include "words/Languages.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
// Takes a request's answer, at once or once the writer is done.
using Reply = std::function<void(Response)>;

// The page sends small requests: a change of every setting at once stays far below these. The
// largest is a shared text of the largest size taken, which JSON may send with every byte
// escaped as six ("\u0041"), with room beyond it so that a text too long is refused in words.
constexpr std::size_t BodyLimit = 7 * LargestShareText;
constexpr std::size_t HeaderLimit = 16 * 1024;
// From a new connection to the end of its first request, from the first byte of a later one
// to its end, and for writing an answer: ample for a browser on this computer, short enough
// that silent or slow sockets give their place up soon.
constexpr auto RequestTime = std::chrono::seconds(5);
// A kept-alive connection waits this long for the first byte of its next request; the browser
// opens another when it is gone.
constexpr auto IdleTime = std::chrono::seconds(60);
// Far more than a browser keeps open, far fewer than the descriptors a process may have (1024
// by default on Linux). When all are taken, a newcomer closes one that never carried the key.
constexpr std::size_t ConnectionLimit = 100;
// After a failed accept (out of descriptors, say) the next waits, each time longer up to this:
// trying again at once only spins until a descriptor comes free.
constexpr auto FirstAcceptPause = std::chrono::milliseconds(25);
constexpr auto LongestAcceptPause = std::chrono::milliseconds(1000);
constexpr std::string_view KeyHeader = "X-Glimmerward-Key";
// Headers that decide how a request is taken: two of one are refused rather than guessed at.
constexpr std::string_view OnceOnlyHeaders[] = {"Host", "Origin", "Content-Type", "Content-Length", "Cookie", KeyHeader};

Response Answer(http::status status, unsigned version, std::string_view type, std::string body) {
    Response response{status, version};
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

Response Refusal(http::status status, unsigned version, std::string_view sentence) {
    return Answer(status, version, "text/plain; charset=utf-8", std::string(sentence) + "\n");
}

Response JsonAnswer(http::status status, unsigned version, const json& body) {
    return Answer(status, version, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace));
}

Response NotAllowed(unsigned version, std::string_view allowed) {
    Response response = Refusal(http::status::method_not_allowed, version, "This address does not take that kind of request.");
    response.set(http::field::allow, allowed);
    return response;
}

// The page's own files: each may run only scripts and styles from here, talk only to here,
// and be shown in no other page's frame.
constexpr std::string_view PagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

struct FileType {
    std::string_view extension;
    std::string_view type;
};

constexpr FileType PageFileTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
};

// The page's file at `path`, "/" being index.html; none at any other path.
const EmbeddedFile* FindPageFile(std::string_view path) {
    if (!path.starts_with('/')) return nullptr;
    const std::string_view wanted = path == "/" ? std::string_view("index.html") : path.substr(1);
    for (const EmbeddedFile& file : SettingsPageFiles()) {
        if (file.path == wanted) return &file;
    }
    return nullptr;
}

Response PageFileAnswer(const EmbeddedFile& file, unsigned version) {
    std::string_view type = "application/octet-stream";
    for (const FileType& known : PageFileTypes) {
        if (file.path.ends_with(known.extension)) type = known.type;
    }
    Response response = Answer(http::status::ok, version, type, std::string(file.bytes));
    response.set("Content-Security-Policy", PagePolicy);
    return response;
}

enum class Api {
    State,
    Change,
    PresetList,
    ShareText,
    PresetReading,  // a request about presets that reads alone, answered on the loop as the state is
    PresetWriting,  // one that writes, answered on the writer's thread as a change is
    History,
    HistoryCompare,
    Restore,        // a kept version written back, on the writer's thread as a change is
    Keys,           // the system-wide keys: whether they are on, and each key's state
    KeysSwitch,     // turns them on or off, on the loop
    Language,       // chooses the page's language, on the loop
};

using PresetJob = ChangeAnswer (*)(const Words&, const PageFile&, const PresetRequest&);

// What the page's script may ask for: each address takes one method.
struct ApiRoute {
    std::string_view path;
    http::verb method;
    Api api;
    PresetAsk ask;  // for a request about presets: its body's kind, and what answers it
    PresetJob job;
};

constexpr ApiRoute ApiRoutes[] = {
    {"/api/state", http::verb::get, Api::State, {}, nullptr},
    {"/api/change", http::verb::post, Api::Change, {}, nullptr},
    {"/api/presets", http::verb::get, Api::PresetList, {}, nullptr},
    {"/api/presets/save", http::verb::post, Api::PresetWriting, PresetAsk::Save, PageSavePreset},
    {"/api/presets/apply", http::verb::post, Api::PresetWriting, PresetAsk::Apply, PageApplyPreset},
    {"/api/presets/delete", http::verb::post, Api::PresetWriting, PresetAsk::Delete, PageDeletePreset},
    {"/api/presets/key", http::verb::post, Api::PresetWriting, PresetAsk::Key, PageSetPresetKey},
    {"/api/share", http::verb::get, Api::ShareText, {}, nullptr},
    {"/api/share/preview", http::verb::post, Api::PresetReading, PresetAsk::Preview, PagePreviewShared},
    {"/api/share/apply", http::verb::post, Api::PresetWriting, PresetAsk::ApplyShared, PageApplyShared},
    {"/api/history", http::verb::get, Api::History, {}, nullptr},
    {"/api/history/compare", http::verb::get, Api::HistoryCompare, {}, nullptr},
    {"/api/history/restore", http::verb::post, Api::Restore, {}, nullptr},
    {"/api/keys", http::verb::get, Api::Keys, {}, nullptr},
    {"/api/keys/switch", http::verb::post, Api::KeysSwitch, {}, nullptr},
    {"/api/language", http::verb::post, Api::Language, {}, nullptr},
};

const ApiRoute* FindApiRoute(std::string_view path) {
    for (const ApiRoute& route : ApiRoutes) {
        if (route.path == path) return &route;
    }
    return nullptr;
}

// A request's path, still percent-encoded, and its query, read by Boost.URL. A target that is
// not a path with an optional query has no path, and so nothing is found at it.
struct Target {
    std::string path;
    boost::urls::params_view query;
};

Target SplitTarget(std::string_view target) {
    const auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return {};
    return {std::string(parsed->encoded_path()), parsed->params()};
}

// The first value of `name` in a query, percent-decoded; a name without '=' has an empty value.
std::optional<std::string> QueryValue(const boost::urls::params_view& query, std::string_view name) {
    const auto found = query.find(name);
    if (found == query.end()) return std::nullopt;
    return (*found).value;
}

// Without HTTP's optional whitespace, spaces and tabs, around it.
std::string_view WithoutBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of cookie `name` in a Cookie header ("a=1; b=2"); empty when it has none.
std::string_view CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = std::min(header.find(';'), header.size());
        const std::string_view pair = WithoutBlanks(header.substr(0, end));
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') return pair.substr(name.size() + 1);
        header.remove_prefix(std::min(end + 1, header.size()));
    }
    return {};
}

// "application/json", with parameters ("; charset=utf-8") or without; the body is read as
// UTF-8, so a charset must name that one.
bool IsJson(std::string_view contentType) {
    const std::size_t parameters = std::min(contentType.find(';'), contentType.size());
    if (!beast::iequals(WithoutBlanks(contentType.substr(0, parameters)), "application/json")) return false;
    for (const auto& [name, value] : http::param_list(contentType.substr(parameters))) {
        if (beast::iequals(name, "charset") && !beast::iequals(value, "utf-8")) return false;
    }
    return true;
}

#ifdef _WIN32
// Windows ends a console program soon after its window closes; the server stops first, and
// the end waits for that, a few seconds at most. The events live as long as the process.
HANDLE CloseRequested() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

HANDLE Stopped() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) return FALSE;
    SetEvent(CloseRequested());
    WaitForSingleObject(Stopped(), 4000);
    return TRUE;
}
#endif

}  // namespace

class PageConnection;

class PageSite {
public:
    PageSite(PageFile pageFile, std::function<void(const std::string&)> sayLine);
    ~PageSite();
    PageSite(const PageSite&) = delete;
    PageSite& operator=(const PageSite&) = delete;

    // Answers `request` through `reply`: at once, or for a change once the writer has made it.
    // Whether it carried the page's key, or the pass that the key's answer gave.
    bool answer(const Request& request, const Reply& reply);
    void run();
    // Forgets a connection that is closing; nothing when it is already forgotten.
    void forget(const PageConnection& connection) { std::erase(connections, &connection); }

    // Before `io`: connections that the end of `io` destroys still leave this list.
    std::vector<PageConnection*> connections;
    std::function<void()> firstKeyed;
    PageFile file;
    std::function<void(const std::string&)> say;
    std::string key;
    // What the browser that came with the key shows for the page's own files, which it cannot
    // ask for with a header of the script's: a cookie of its own, so that the key itself goes
    // to no other server on this computer (a cookie goes to every port of 127.0.0.1).
    std::string pass;
    std::string port;
    std::string problem;
    // The settings file's version as this server last saw it, on the loop alone: a poll that
    // finds another has the history keep what was changed outside.
    std::string lastSeen;
    // The language the player chose in the page's menu, kept while the checker runs; on the loop
    // alone. None: the first language, else the browser's.
    const Catalog* chosen = nullptr;
    // The language of the latest request, for the keys' lines on their own thread.
    std::atomic<const Catalog*> lastLanguage{&EnglishCatalog()};

    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io, SIGINT, SIGTERM};
    asio::steady_timer acceptTimer{io};
    Clock::duration acceptPause{};
    // Writes the changes, one at a time, so that waiting for the writer's turn never holds up the
    // loop. After `io`: it is joined, and the jobs it never began are dropped, while `io` stands.
    asio::thread_pool writer{1};
    // The system-wide keys while they are on, on the loop alone. After `io`: their presses'
    // lines go to the loop, and they stop (a press under way finished) before it goes.
    std::unique_ptr<KeysForSettings> keys;

    // Turns the keys on or off; says so on the console in `words`.
    void switchKeys(bool on, const Words& words);
    // The language a request is answered in: the menu's choice, else the first language, else
    // the first of the browser's that the tools carry, else English.
    const Catalog& languageOf(const Request& request) const;

private:
    void accept();
    void acceptLater();
    bool makeRoom();
    void answerApi(const Request& request, const ApiRoute& route, const Target& target, bool keyed, const Words& words,
                   const Reply& reply);
    void answerState(const std::optional<std::string>& since, const Words& words, unsigned version, const Reply& reply);
    void write(std::function<ChangeAnswer()> job, unsigned version, Reply reply);
    Response answerFile(const Request& request, const EmbeddedFile& page, bool withKey, bool withPass,
                        const Words& words) const;
    // The pass's cookie, named for this server's port, so that two checkers' pages never meet.
    std::string passName() const { return "glimmerward-" + port; }
    bool ownAddress(std::string_view host, std::string_view scheme) const {
        return host == std::string(scheme) + "127.0.0.1:" + port || host == std::string(scheme) + "localhost:" + port;
    }
};

// One connection: requests answered one after the other, kept open between them.
class PageConnection : public std::enable_shared_from_this<PageConnection> {
public:
    PageConnection(tcp::socket socket, PageSite& site) : stream_(std::move(socket)), site_(site) {
        site_.connections.push_back(this);
    }
    ~PageConnection() { site_.forget(*this); }
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    // The first request: its whole time counts from now.
    void start() {
        parser_.emplace();
        readRequest();
    }

    // Closes it at once to make room for another.
    void evict() {
        site_.forget(*this);
        stream_.close();
    }

    bool keyed() const { return keyed_; }
    Clock::time_point idleSince() const { return idleSince_; }

private:
    // A kept-alive connection may idle until the first byte of its next request comes; from
    // there the request has its own short time.
    void waitForRequest() {
        parser_.emplace();
        if (buffer_.size() > 0) return readRequest();
        stream_.expires_after(IdleTime);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t got) {
            if (error) return self->close();
            self->buffer_.commit(got);
            self->readRequest();
        });
    }

    void readRequest() {
        parser_->body_limit(BodyLimit);
        parser_->header_limit(HeaderLimit);
        stream_.expires_after(RequestTime);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRead(error); });
    }

    void onRead(beast::error_code error) {
        if (error == http::error::body_limit || error == http::error::header_limit) {
            return send(Refusal(http::status::payload_too_large, 11, "The request is larger than any the page sends."), false);
        }
        if (error == http::error::end_of_stream || error == http::error::partial_message) return close();
        if (error.category() == http::make_error_code(http::error::bad_method).category()) {
            return send(Refusal(http::status::bad_request, 11, "The request is not one the page sends."), false);
        }
        if (error) return close();
        const Request& request = parser_->get();
        const bool keepAlive = request.keep_alive();
        try {
            const bool keyed = site_.answer(request, [self = shared_from_this(), keepAlive](Response response) {
                self->send(std::move(response), keepAlive);
            });
            keyed_ = keyed_ || keyed;
        } catch (const std::exception&) {
            const Words words(site_.languageOf(request));
            send(Refusal(http::status::internal_server_error, request.version(), words(Msg::PageServerCouldNotAnswer)), false);
        }
    }

    void send(Response response, bool keepAlive) {
        response_ = std::move(response);
        response_.keep_alive(keepAlive);
        stream_.expires_after(RequestTime);
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error || !self->response_.keep_alive()) return self->close();
            self->idleSince_ = Clock::now();
            self->waitForRequest();
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    PageSite& site_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response response_;
    bool keyed_ = false;
    Clock::time_point idleSince_ = Clock::now();
};

PageSite::PageSite(PageFile pageFile, std::function<void(const std::string&)> sayLine)
    : file(std::move(pageFile)), say(std::move(sayLine)), key(NewPageKey()), pass(NewPageKey()) {
    if (key.empty() || pass.empty()) {
        problem = "the system gave no random numbers for the page's secret key";
        return;
    }
    // This computer's own address only, at a port that is free.
    const tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
    beast::error_code error;
    acceptor.open(local.protocol(), error);
#ifdef _WIN32
    // No other program may bind the same port and take the page's connections.
    const BOOL exclusive = TRUE;
    if (!error && setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                             reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0) {
        error = beast::error_code(WSAGetLastError(), asio::error::get_system_category());
    }
#endif
    if (!error) acceptor.bind(local, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        problem = "it cannot listen at this computer's own address 127.0.0.1 (" + error.message() + ")";
        return;
    }
    port = std::to_string(acceptor.local_endpoint().port());
}

PageSite::~PageSite() {
    // The keys first: a press under way finishes, and every key is given back, before a closing
    // window may end the process.
    keys.reset();
    writer.stop();
    writer.join();
#ifdef _WIN32
    // Windows ends the process as soon as the console handler returns: it waits for this, so
    // that whatever the program tidies up after the page, before the server goes, is done.
    SetEvent(Stopped());
#endif
}

const Catalog& PageSite::languageOf(const Request& request) const {
    if (chosen != nullptr) return *chosen;
    if (file.language != nullptr) return *file.language;
    return PreferredCatalog(AcceptedLanguages(request[http::field::accept_language]));
}

void PageSite::switchKeys(bool on, const Words& words) {
    if (!on) {
        if (!keys) return;
        keys.reset();
        say(words(Msg::KeysOff));
        return;
    }
    if (keys && keys->started().kind == SystemKeysStart::Listening) return;
    keys = std::make_unique<KeysForSettings>(file.path, file.defaults, file.keyModifiers, [this](const std::string& line) {
        asio::post(io, [this, line] { say(line); });
    }, [this] { return Words(*lastLanguage.load()); });
    const PresetKeys presets = ListPresetKeys(PresetFolder(file.path));
    for (const std::string& line : KeysStartLines(words, keys->started(), file.keyModifiers, presets)) {
        say(line);
    }
}

void PageSite::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) return acceptLater();
        acceptPause = {};
        // Without room the newcomer is closed as `socket` goes.
        if (connections.size() < ConnectionLimit || makeRoom()) {
            std::make_shared<PageConnection>(std::move(socket), *this)->start();
        }
        accept();
    });
}

void PageSite::acceptLater() {
    acceptPause = acceptPause == Clock::duration{} ? Clock::duration(FirstAcceptPause)
                                                   : std::min<Clock::duration>(acceptPause * 2, LongestAcceptPause);
    acceptTimer.expires_after(acceptPause);
    acceptTimer.async_wait([this](beast::error_code error) {
        if (!error) accept();
    });
}

// Closes the connection idle longest of those that never carried the key: a browser's own
// ones carry it from their first request, so others on this computer make room for it.
bool PageSite::makeRoom() {
    PageConnection* longest = nullptr;
    for (PageConnection* listed : connections) {
        if (!listed->keyed() && (!longest || listed->idleSince() < longest->idleSince())) longest = listed;
    }
    if (!longest) return false;
    longest->evict();
    return true;
}

void PageSite::run() {
    signals.async_wait([this](beast::error_code error, int) {
        if (!error) io.stop();
    });
#ifdef _WIN32
    HANDLE closing = nullptr;
    DuplicateHandle(GetCurrentProcess(), CloseRequested(), GetCurrentProcess(), &closing, 0, FALSE, DUPLICATE_SAME_ACCESS);
    asio::windows::object_handle closed(io, closing);
    closed.async_wait([this](beast::error_code error) {
        if (!error) io.stop();
    });
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#endif
    // Before any request: the first language's words, else English.
    if (file.keysAtStart) switchKeys(true, Words(file.language != nullptr ? *file.language : EnglishCatalog()));
    accept();
    io.run();
    // A write begun is finished; those not begun are dropped.
    writer.stop();
    writer.join();
}

bool PageSite::answer(const Request& request, const Reply& reply) {
    const unsigned version = request.version();
    for (const std::string_view name : OnceOnlyHeaders) {
        if (request.count(name) > 1) {
            reply(Refusal(http::status::bad_request, version, "The request gives a header twice that it may give only once."));
            return false;
        }
    }
    if (!ownAddress(request[http::field::host], "")) {
        reply(Refusal(http::status::forbidden, version, "This page answers only at its own address on this computer."));
        return false;
    }
    const Target target = SplitTarget(request.target());
    const bool api = target.path.starts_with("/api/");
    const bool withKey = api ? SameKey(request[KeyHeader], key)
                             : target.path == "/" && SameKey(QueryValue(target.query, "key").value_or(""), key);
    const bool withPass = !api && SameKey(CookieValue(request[http::field::cookie], passName()), pass);
    const bool keyed = withKey || withPass;
    if (withKey && firstKeyed) std::exchange(firstKeyed, nullptr)();

    const Words words(languageOf(request));
    if (const EmbeddedFile* page = FindPageFile(target.path)) {
        reply(answerFile(request, *page, withKey, withPass, words));
    } else if (const ApiRoute* route = FindApiRoute(target.path)) {
        lastLanguage = &words.catalog();
        answerApi(request, *route, target, withKey, words, reply);
    } else {
        reply(Refusal(http::status::not_found, version, words(Msg::PageServerNothingHere)));
    }
    return keyed;
}

// A file of the page goes only to the browser that came with the key: the page's address holds
// it, and that answer gives the pass that its other files, and a reload once the script took the
// key out of the address bar, come with.
Response PageSite::answerFile(const Request& request, const EmbeddedFile& page, bool withKey, bool withPass,
                              const Words& words) const {
    const unsigned version = request.version();
    if (!withKey && !withPass) {
        return Refusal(http::status::forbidden, version, words(Msg::PageServerLacksKey));
    }
    if (request.method() != http::verb::get) return NotAllowed(version, "GET");
    Response response = PageFileAnswer(page, version);
    if (withKey) response.set(http::field::set_cookie, passName() + "=" + pass + "; Path=/; HttpOnly; SameSite=Strict");
    return response;
}

void PageSite::answerApi(const Request& request, const ApiRoute& route, const Target& target, bool keyed,
                         const Words& words, const Reply& reply) {
    const unsigned version = request.version();
    if (!keyed) {
        return reply(Refusal(http::status::forbidden, version, words(Msg::PageServerLacksKey)));
    }
    if (request.method() != route.method) return reply(NotAllowed(version, route.method == http::verb::get ? "GET" : "POST"));
    const auto answerNow = [&reply, version](const ChangeAnswer& answer) {
        reply(JsonAnswer(static_cast<http::status>(answer.status), version, answer.body));
    };
    switch (route.api) {
        case Api::State: return answerState(QueryValue(target.query, "since"), words, version, reply);
        case Api::PresetList: return reply(JsonAnswer(http::status::ok, version, PagePresetList(file)));
        case Api::ShareText: return answerNow(PageShareText(words, file, QueryValue(target.query, "name")));
        case Api::History: return reply(JsonAnswer(http::status::ok, version, PageHistory(words, file)));
        case Api::HistoryCompare: {
            const std::optional<std::string> asked = QueryValue(target.query, "version");
            if (!asked) return reply(Refusal(http::status::bad_request, version, "A comparison names the version to compare with."));
            return answerNow(PageCompare(words, file, *asked));
        }
        case Api::Keys: return reply(JsonAnswer(http::status::ok, version, PageKeysState(words, keys.get(), file)));
        case Api::KeysSwitch:
        case Api::Language:
        case Api::Change:
        case Api::PresetReading:
        case Api::PresetWriting:
        case Api::Restore: break;
    }
    if (!ownAddress(request[http::field::origin], "http://")) {
        return reply(Refusal(http::status::forbidden, version, "Changes are taken only from the settings page itself."));
    }
    if (!IsJson(request[http::field::content_type])) {
        return reply(Refusal(http::status::unsupported_media_type, version, "A change must come as JSON."));
    }
    if (route.api == Api::Change) {
        const ChangeRequest change = ParseChange(request.body());
        if (!change.problem.empty()) return reply(Refusal(http::status::bad_request, version, change.problem));
        return write([this, words, asked = change.write] { return MakeChange(words, file, asked); }, version, reply);
    }
    if (route.api == Api::KeysSwitch) {
        const KeysSwitch asked = ParseKeysSwitch(request.body());
        if (!asked.problem.empty()) return reply(Refusal(http::status::bad_request, version, asked.problem));
        switchKeys(asked.on, words);
        return reply(JsonAnswer(http::status::ok, version, PageKeysState(words, keys.get(), file)));
    }
    if (route.api == Api::Language) {
        const Catalog* asked = ChosenLanguage(request.body());
        if (asked == nullptr) {
            return reply(Refusal(http::status::unprocessable_entity, version, words(Msg::PageServerNoSuchLanguage)));
        }
        chosen = asked;
        lastLanguage = asked;
        return reply(JsonAnswer(http::status::ok, version, LanguageJson(*asked)));
    }
    if (route.api == Api::Restore) {
        const ChangeRequest restore = ParseRestore(request.body());
        if (!restore.problem.empty()) return reply(Refusal(http::status::bad_request, version, restore.problem));
        return write([this, words, asked = restore.write] { return PageRestore(words, file, asked); }, version, reply);
    }
    PresetRequest asked = ParsePresetRequest(request.body(), route.ask);
    if (!asked.problem.empty()) return reply(Refusal(http::status::bad_request, version, asked.problem));
    if (route.api == Api::PresetReading) return answerNow(route.job(words, file, asked));
    write([this, words, job = route.job, asked = std::move(asked)] { return job(words, file, asked); }, version, reply);
}

// The state of the file, or only its version when it is still `since`. A version this server
// has not seen yet may be a change made outside the tools (in a text editor, say): the history
// keeps it first, on the writer's thread, where writing waits for nothing on the loop and comes
// before the history that the page asks for once it has this answer.
void PageSite::answerState(const std::optional<std::string>& since, const Words& words, unsigned version,
                           const Reply& reply) {
    const std::string now = CurrentVersion(file.path);
    // The whole state says the language it is worded in; an unchanged file's answer has no words.
    const auto state = [this, since, words](const std::string& seen) {
        if (since && *since == seen) return UnchangedState(seen);
        json answer = PageState(words, file);
        answer.update(LanguageJson(words.catalog()));
        return answer;
    };
    if (now == lastSeen || now.empty()) {
        lastSeen = now;
        return reply(JsonAnswer(http::status::ok, version, state(now)));
    }
    lastSeen = now;
    write([this, state, now] {
        KeepOutsideChange(file.path);
        return ChangeAnswer{200, state(now), {}, {}};
    }, version, reply);
}

// The writer may wait for its turn while another program holds it: it runs on its own thread,
// and the answer comes back to the loop, which alone touches connections and the console.
void PageSite::write(std::function<ChangeAnswer()> job, unsigned version, Reply reply) {
    asio::post(writer, [this, job = std::move(job), version, reply = std::move(reply)]() mutable {
        std::optional<ChangeAnswer> answered;
        try {
            answered = job();
        } catch (const std::exception&) {
        }
        // `reply` holds the connection: taken out here, so that it always ends on the loop.
        asio::post(io, [this, version, answered = std::move(answered), reply = std::exchange(reply, nullptr)] {
            if (!answered) {
                const Words words(*lastLanguage.load());
                return reply(Refusal(http::status::internal_server_error, version, words(Msg::PageServerCouldNotAnswer)));
            }
            for (const std::string& line : answered->printed) say(line);
            if (!answered->written.empty()) lastSeen = answered->written;  // the page's own change
            reply(JsonAnswer(static_cast<http::status>(answered->status), version, answered->body));
        });
    });
}

PageServer::PageServer(PageFile file, std::function<void(const std::string&)> say)
    : site_(std::make_unique<PageSite>(std::move(file), std::move(say))) {}

PageServer::~PageServer() = default;

const std::string& PageServer::problem() const { return site_->problem; }

std::string PageServer::address() const { return "http://127.0.0.1:" + site_->port + "/?key=" + site_->key; }

void PageServer::whenKeyFirstUsed(std::function<void()> first) { site_->firstKeyed = std::move(first); }

void PageServer::run() {
    if (problem().empty()) site_->run();
}
