#include "kit/commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/dispatch.hpp"

namespace praven::kit {

namespace {

// Reads the whole memory file, straight into `out`; the error text when it cannot.
bool read_bytes_file(int fd, std::string& out, std::string& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return true;
}

}  // namespace

std::shared_ptr<const int> own_bytes_file(int fd) {
    return std::shared_ptr<const int>(new int(fd), [](const int* p) {
        if (*p >= 0) ::close(*p);
        delete p;
    });
}

CommandReply run_command(const CommandRequest& request, HostServices& host) {
    bridge::InvokeReply r;
    if (request.bytes_payload) {
        r = bridge::dispatch_invoke(request.name, request.args, host, true);
    } else {
        bridge::ByteTransport transport;
        transport.body = request.has_bytes ? &request.bytes : nullptr;
        std::string from_file;
        if (request.bytes_file) {
            std::string error;
            if (!read_bytes_file(*request.bytes_file, from_file, error))
                return {CommandReply::Rejected, "command " + request.name + ": the page's bytes could not be read: " + error};
            transport.body = &from_file;
        }
        transport.byte_lists_as_bytes = request.binary_replies;
        r = bridge::dispatch_invoke(request.name, request.args, host, transport);
    }
    switch (r.kind) {
        case bridge::InvokeReply::Json: return {CommandReply::Json, std::move(r.body)};
        case bridge::InvokeReply::Bytes: return {CommandReply::Bytes, std::move(r.body)};
        case bridge::InvokeReply::Rejected: return {CommandReply::Rejected, std::move(r.body)};
        case bridge::InvokeReply::NotHandled: break;
    }
    return {CommandReply::Rejected, r.body.empty() ? "Command " + request.name + " not found" : std::move(r.body)};
}

}  // namespace praven::kit
