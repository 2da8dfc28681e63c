#pragma once
// The two WebSocket channels: task status and payment.
#include <boost/url.hpp>

#include <functional>
#include <optional>
#include <string>

namespace cloud {

class App;

struct ChannelTarget {
    std::string key;    // hub key
    // The first message, computed once the peer is subscribed (may answer empty).
    std::function<std::string()> hello;
    bool close_after_hello = false;  // fault: the channel closes right after its first message
};

// "/api/v1/tasks/ws/<id>" or "/api/v1/payment/ws/<order number>"; nullopt for anything unknown.
std::optional<ChannelTarget> channel_target(App& app, boost::urls::url_view target);

std::string task_channel_key(std::int64_t task_id);
std::string payment_channel_key(const std::string& order_no);

}  // namespace cloud
