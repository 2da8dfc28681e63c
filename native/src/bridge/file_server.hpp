#pragma once
// The loopback file server: the page shows and fetches shop files by their absolute path,
// percent-encoded into the request path. Only files inside `served_roots` are answered.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/result.hpp"

namespace praven::bridge {

struct FileServerOptions {
    std::uint16_t preferred_port = 47531;  // else any free port
    // The page's origin, the one origin whose scripts may read the answers.
    std::string allowed_origin = "app://localhost";
};

// A bound server on 127.0.0.1 that serves on its own thread, one request at a time.
class FileServer {
public:
    // Binds the preferred port, else a free one. Failure: "无法启动文件服务器: " and the system's error.
    static Result<std::unique_ptr<FileServer>> start(const FileServerOptions& options = {});
    ~FileServer();  // stops the thread and closes every connection
    std::uint16_t port() const;

    struct Impl;

private:
    explicit FileServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Start-up: binds, stores the port in `file_server_port`, writes "[file-server] 启动于 127.0.0.1:{}"
// to standard error and leaves the server running until the process ends.
Result<std::uint16_t> start_file_server(const FileServerOptions& options = {});

// Content-Type by the lower-cased text after the last "." of the whole decoded path.
std::string_view file_server_mime(std::string_view path);
// The file path a request target names: leading "/" removed, percent-decoded (a "%" without two
// hexadecimal digits stays), the undecoded text when the decoded bytes are not UTF-8.
std::string file_server_path(std::string_view target);
// The same into `out`, whose room is kept from one call to the next.
void decode_file_server_path(std::string_view target, std::string& out);

}  // namespace praven::bridge
