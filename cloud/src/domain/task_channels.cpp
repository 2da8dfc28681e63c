// The task and payment channels: which channel a WebSocket request names, and who may open it.
#include "domain/tasks.hpp"
#include "domain/tasks_internal.hpp"

#include <fstream>
#include <regex>

#include "domain/idempotency.hpp"
#include "domain/orders.hpp"
#include "domain/resources.hpp"
#include "http/channels.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// ---- channels ----

std::string task_channel_key(std::int64_t id) { return "task:" + std::to_string(id); }
std::string payment_channel_key(const std::string& no) { return "pay:" + no; }

namespace {

// The session token of a channel request, and whether it came as the "bearer" subprotocol.
std::pair<std::string, bool> channel_token(const ChannelCredentials& who) {
    if (who.authorization.size() > 7 && lower(who.authorization.substr(0, 7)) == "bearer ")
        return {trim(who.authorization.substr(7)), false};
    std::vector<std::string> offered;
    std::size_t i = 0;
    while (i <= who.protocols.size()) {
        auto j = who.protocols.find(',', i);
        if (j == std::string::npos) j = who.protocols.size();
        offered.push_back(trim(who.protocols.substr(i, j - i)));
        i = j + 1;
    }
    for (std::size_t k = 0; k + 1 < offered.size(); ++k)
        if (offered[k] == "bearer") return {offered[k + 1], true};
    return {"", false};
}

}  // namespace

std::optional<ChannelTarget> channel_target(App& app, boost::urls::url_view target, const ChannelCredentials& who) {
    std::vector<std::string> segs;
    for (auto s : target.segments()) segs.push_back(s);
    if (segs.size() == 5 && segs[0] == "api" && segs[1] == "v1" && segs[2] == "tasks" && segs[3] == "ws") {
        auto& s = segs[4];
        if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        auto id = std::stoll(s);
        // A task's states and results go to its owner (or an administrator) only; a stranger is
        // answered as for a task that does not exist.
        auto [token, as_protocol] = channel_token(who);
        auto user = app.session_user(token);
        if (!user || user->status != "active") return std::nullopt;
        bool close_now = false;
        {
            auto lock = app.db->lock();
            auto row = load_row(*app.db, id);
            if (!row || (row->user_id != user->id && !user->is_admin)) return std::nullopt;
            close_now = has_fault(*row, "close-channel");
        }
        App* a = &app;
        return ChannelTarget{task_channel_key(id), [a, id] { return a->engine->channel_message(id).value_or(""); }, close_now,
                             as_protocol ? "bearer" : ""};
    }
    if (segs.size() == 5 && segs[0] == "api" && segs[1] == "v1" && segs[2] == "payment" && segs[3] == "ws") {
        bool known = false;
        payment_hello(app, segs[4], known);
        if (!known) return std::nullopt;
        App* a = &app;
        std::string no = segs[4];
        return ChannelTarget{payment_channel_key(no), [a, no] {
                                 bool k = false;
                                 return payment_hello(*a, no, k).value_or("");
                             },
                             false, ""};
    }
    return std::nullopt;
}
}  // namespace cloud
