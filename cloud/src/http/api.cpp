/*
 * Turns request data into typed values, builds answers and picks the handler for a request. Routes
 * are split into segments by Router::add, and Router::match compares them with the request's
 * segments, writing the bound parameters back into the Request it is given. The accessors then
 * read params, url and body from that same Request. Refusals leave as a thrown ApiError, so code
 * after refuse or refuse_field does not run.
 */
#include "http/api.hpp"

namespace cloud {

const json::value& Request::json() const {
    // The first good parse is kept for later calls, and the returned reference lives as long as
    // the Request. A failed parse stores nothing, so a second call throws 400 again.
    if (!parsed_) {
        if (trim(body).empty()) {
            parsed_ = json::object();
        } else {
            boost::system::error_code ec;
            json::parse_options opt;
            opt.max_depth = 64;
            auto v = json::parse(body, ec, {}, opt);
            if (ec) refuse(400, "请求体不是有效的 JSON");
            parsed_ = std::move(v);
        }
    }
    return *parsed_;
}

std::optional<std::string> Request::query(std::string_view name) const {
    boost::urls::params_view ps = boost::urls::url_view(url).params();
    auto it = ps.find(name);
    if (it == ps.end()) return std::nullopt;
    auto p = *it;
    // "?a" and "?a=" both give an empty string; only a missing name gives nullopt.
    return p.has_value ? std::string(p.value) : std::string();
}

std::string Request::query_or(std::string_view name, std::string_view fallback) const {
    auto q = query(name);
    return q ? *q : std::string(fallback);
}

std::int64_t Request::param_id(const std::string& name) const {
    const std::string& s = params.at(name);
    // At most 18 digits keeps the value below the 64-bit limit of about 9.2e18, so stoll cannot
    // overflow. A sign is no digit, so "-5" gets 404 too.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        refuse(404, "记录不存在");
    return std::stoll(s);
}

Response json_response(const json::value& v, unsigned status) {
    Response r;
    r.status = status;
    r.body = json::serialize(v);
    return r;
}

Response ok_response(std::string_view message) {
    return json_response(json::object{{"success", true}, {"message", message}});
}

void refuse(unsigned status, std::string_view detail) {
    throw ApiError{status, json::object{{"detail", detail}}, {}};
}

void refuse_field(std::string_view field, std::string_view msg, std::string_view where) {
    json::array loc{where, field};
    throw ApiError{422, json::object{{"detail", json::array{json::object{{"loc", loc}, {"msg", msg}}}}}, {}};
}

static std::vector<std::string> split_path(std::string_view p) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < p.size()) {
        // Slashes are skipped one by one, so "/a//b/" gives "a" and "b". No part is ever empty,
        // which lets match call front() on each.
        if (p[i] == '/') {
            ++i;
            continue;
        }
        auto j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        out.emplace_back(p.substr(i, j - i));
        i = j;
    }
    return out;
}

void Router::add(http::verb method, std::string_view pattern, Access access, Handler handler) {
    Route r{method, split_path(pattern), access, std::move(handler), 0};
    for (auto& s : r.parts)
        if (s.empty() || s.front() != '{') ++r.literals;
    routes_.push_back(std::move(r));
}

std::vector<std::string> Router::describe() const {
    std::vector<std::string> out;
    for (auto& r : routes_) {
        std::string path;
        for (auto& p : r.parts) path += "/" + p;
        const char* who = r.access == Access::None ? "none" : r.access == Access::Admin ? "admin" : r.access == Access::User ? "user" : "optional";
        out.push_back(std::string(http::to_string(r.method)) + " " + path + " (" + who + ")");
    }
    return out;
}

Router::Match Router::match(Request& req) const {
    Match best;
    int best_literals = -1;
    const Route* found = nullptr;
    for (auto& r : routes_) {
        if (r.parts.size() != req.segments.size()) continue;
        bool ok = true;
        for (std::size_t i = 0; i < r.parts.size() && ok; ++i) {
            auto& p = r.parts[i];
            if (p.front() == '{') {
                if (req.segments[i].empty()) ok = false;
            } else if (p != req.segments[i]) {
                ok = false;
            }
        }
        if (!ok) continue;
        // Set before the method is compared, so a known path with the wrong method can be told
        // from an unknown one.
        best.path_known = true;
        if (r.method != req.method) continue;
        // With /a/{id} (1 literal) and /a/b (2 literals), the path /a/b takes the second. On a tie
        // the route added first stays.
        if (r.literals > best_literals) {
            best_literals = r.literals;
            found = &r;
        }
    }
    if (found) {
        for (std::size_t i = 0; i < found->parts.size(); ++i) {
            auto& p = found->parts[i];
            if (p.front() == '{') req.params[p.substr(1, p.size() - 2)] = req.segments[i];
        }
        // Points into routes_, so a later add may leave it dangling.
        best.handler = &found->handler;
        best.access = found->access;
    }
    return best;
}

}  // namespace cloud
