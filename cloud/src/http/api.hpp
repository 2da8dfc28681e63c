#pragma once
// Request and response records of the REST layer, the refusal error and the routing table.
#include <boost/beast/http.hpp>
#include <boost/url.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/util.hpp"

namespace cloud {

namespace http = boost::beast::http;

struct User {
    std::int64_t id = 0;
    std::string username;
    std::string email;
    std::string phone;
    std::string nickname;
    bool is_admin = false;
    std::string status;
};

struct Request {
    http::verb method = http::verb::get;
    std::string path;                        // decoded, without query and trailing slash
    std::vector<std::string> segments;       // decoded path segments
    boost::urls::url url;                    // for the query
    std::map<std::string, std::string> params;  // path parameters by name
    std::string body;
    std::string content_type;
    std::string origin;
    std::string authorization;
    std::string host;
    std::string range;
    std::string idempotency_key;             // the Idempotency-Key header
    std::optional<User> user;

    // The body parsed as JSON; an empty body is an empty object. Throws ApiError 400 otherwise.
    const json::value& json() const;
    // A query parameter, decoded; nullopt when absent.
    std::optional<std::string> query(std::string_view name) const;
    std::string query_or(std::string_view name, std::string_view fallback) const;
    const std::string& param(const std::string& name) const { return params.at(name); }
    std::int64_t param_id(const std::string& name) const;

private:
    mutable std::optional<json::value> parsed_;
};

struct Later;

struct Response {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string file;          // when set, the body is this file's content
    int delay_ms = 0;          // answer only after this time (fault injection)
    bool drop = false;         // close the connection without answering (fault injection)
    // When set, the answer comes later and the fields above are unused (see Later).
    std::shared_ptr<Later> later;
};

// An answer given later from any thread: a submit is answered once its write is committed, and no
// request thread waits for that meanwhile. The server calls `start` once with where to send it.
using Reply = std::function<void(Response)>;
struct Later {
    std::function<void(Reply)> start;
};

Response json_response(const json::value& v, unsigned status = 200);
Response ok_response(std::string_view message = "ok");

// A refusal in one of the contract's shapes; thrown by handlers, rendered by the router.
struct ApiError {
    unsigned status;
    json::value body;  // the whole answer object
    std::vector<std::pair<std::string, std::string>> headers;
};
[[noreturn]] void refuse(unsigned status, std::string_view detail);
// 422 with {detail: [{loc, msg}]}.
[[noreturn]] void refuse_field(std::string_view field, std::string_view msg, std::string_view where = "body");

enum class Access { None, User, Admin, Optional };

using Handler = std::function<Response(Request&)>;

class Router {
public:
    // Pattern segments like "{id}" bind path parameters; literal segments win over parameters.
    void add(http::verb method, std::string_view pattern, Access access, Handler handler);
    struct Match {
        const Handler* handler = nullptr;
        Access access = Access::None;
        bool path_known = false;  // some route has this path (for 405)
    };
    Match match(Request& req) const;
    // "METHOD /path (access)" per route, in registration order.
    std::vector<std::string> describe() const;

private:
    struct Route {
        http::verb method;
        std::vector<std::string> parts;
        Access access;
        Handler handler;
        int literals;
    };
    std::vector<Route> routes_;
};

}  // namespace cloud
