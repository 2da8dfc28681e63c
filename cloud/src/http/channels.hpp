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
    std::string protocol;            // the subprotocol the answer names ("bearer" when the client offered it)
};

// How a channel request signs in: browsers cannot set headers on a WebSocket, so they offer the
// subprotocols "bearer" and the session token; other clients may send an Authorization header.
struct ChannelCredentials {
    std::string authorization;  // the Authorization header
    std::string protocols;      // the Sec-WebSocket-Protocol header
};

// "/api/v1/tasks/ws/<id>" (its owner only) or "/api/v1/payment/ws/<order number>"; nullopt for
// anything unknown or not the caller's.
std::optional<ChannelTarget> channel_target(App& app, boost::urls::url_view target, const ChannelCredentials& who);

std::string task_channel_key(std::int64_t task_id);
std::string payment_channel_key(const std::string& order_no);

}  // namespace cloud
