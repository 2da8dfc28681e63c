#pragma once
// HTTP/1.1 and WebSocket on one loopback port (Boost.Beast).
#include <boost/asio.hpp>

#include <memory>

namespace cloud {

class App;

class Server {
public:
    Server(App& app, boost::asio::io_context& ioc);
    ~Server();
    // Binds 127.0.0.1:port (0 = any free port) and starts accepting; answers the bound port.
    std::uint16_t listen(std::uint16_t port);
    void close();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace cloud
