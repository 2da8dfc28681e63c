#pragma once
// The guarded fetcher for caller-chosen addresses: http(s) only, public addresses only (checked
// after resolution and pinned), no automatic redirects, 30 s, 64 MiB, image content types only.
#include <optional>
#include <string>

namespace cloud {

struct Fetched {
    std::string bytes;
    std::string content_type;
};

// True for addresses that must never be fetched for a caller (loopback, private, link-local, ...).
bool is_private_address(const std::string& numeric_ip);

// nullopt with `error` set when the address is refused or the fetch fails.
std::optional<Fetched> fetch_public_image(const std::string& url, std::string& error);

}  // namespace cloud
