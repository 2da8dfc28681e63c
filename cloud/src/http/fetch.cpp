/*
 * Downloads an image from an address the caller chose, following redirects by hand. Each hop
 * parses the URL, resolves the host, refuses it if one of its addresses is in a blocked range, and
 * then ties curl to the first address that was checked. A redirect only replaces the URL and goes
 * through the same steps again. Failures return nullopt and leave their text in the caller's error
 * string.
 */
#include "http/fetch.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>

#include <boost/url.hpp>
#include <cstring>
#include <mutex>

#include "service/util.hpp"

namespace cloud {

namespace {

constexpr std::size_t kMaxBytes = 64ull * 1024 * 1024;

// Takes the address in host byte order and compares only its leading bits with each network. For
// 0xAC140101 against 0xAC100000 with 12 bits, both shifted right by 20 give 0xAC1, so it matches.
// The test for 0 bits avoids a shift by 32, which is undefined.
bool v4_private(std::uint32_t a) {
    auto in = [&](std::uint32_t net, int bits) { return bits == 0 || (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) || in(0xA9FE0000, 16) ||
           in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0000200, 24) || in(0xC0A80000, 16) || in(0xC6120000, 15) ||
           in(0xC6336400, 24) || in(0xCB007100, 24) || in(0xE0000000, 4) || in(0xF0000000, 4);
}

struct Resolved {
    std::string ip;
    bool ok = false;
};

// Returns the first usable address in numeric form. A single blocked address refuses the whole
// name, even when others are public. The list from getaddrinfo is freed on both ways out of the
// loop.
Resolved resolve_public(const std::string& host, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) {
        error = "无法解析主机";
        return {};
    }
    Resolved out;
    for (auto* p = res; p; p = p->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        if (p->ai_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf, sizeof buf);
        else if (p->ai_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf, sizeof buf);
        else
            continue;
        // Every address the name has must be public, or a second lookup could land inside.
        if (is_private_address(buf)) {
            freeaddrinfo(res);
            error = "不允许访问内网或本机地址";
            return {};
        }
        if (out.ip.empty()) out.ip = buf;
    }
    freeaddrinfo(res);
    out.ok = !out.ip.empty();
    if (!out.ok) error = "无法解析主机";
    return out;
}

// curl takes a return value smaller than the size it offered as a write error, so a body over the
// limit makes curl_easy_perform fail. The check comes before the append, so the string never
// exceeds kMaxBytes.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<std::string*>(user);
    if (s->size() + size * n > kMaxBytes) return 0;  // aborts the transfer
    s->append(data, size * n);
    return size * n;
}

}  // namespace

bool is_private_address(const std::string& ip) {
    in_addr v4{};
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) return v4_private(ntohl(v4.s_addr));
    in6_addr v6{};
    // Text that is neither IPv4 nor IPv6 counts as private, so what cannot be judged is refused.
    if (inet_pton(AF_INET6, ip.c_str(), &v6) != 1) return true;
    const unsigned char* b = v6.s6_addr;
    static const unsigned char zero[16] = {};
    if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
    if ((b[0] & 0xFE) == 0xFC) return true;                                      // fc00::/7
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                      // fe80::/10
    if (b[0] == 0xFF) return true;                                               // multicast
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return true;  // documentation
    // These two forms carry an IPv4 address in their last four bytes, which must pass the IPv4
    // ranges as well. With 0A 00 00 01 there, a becomes 0x0A000001 and is refused as part of
    // 0x0A000000/8.
    bool mapped = std::memcmp(b, zero, 10) == 0 && b[10] == 0xFF && b[11] == 0xFF;
    bool nat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && std::memcmp(b + 4, zero, 8) == 0;
    if (mapped || nat64) {
        std::uint32_t a = (std::uint32_t(b[12]) << 24) | (b[13] << 16) | (b[14] << 8) | b[15];
        return v4_private(a);
    }
    return false;
}

std::optional<Fetched> fetch_public_image(const std::string& start_url, std::string& error) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::string url = start_url;
    // Four rounds allow the first request and three redirects; a fourth redirect ends the loop
    // with an error.
    for (int hop = 0; hop < 4; ++hop) {
        auto u = boost::urls::parse_absolute_uri(url);
        if (!u || (u->scheme() != "http" && u->scheme() != "https") || u->host().empty() || u->has_userinfo()) {
            error = "只支持 http(s) 地址";
            return std::nullopt;
        }
        std::string host = u->host();
        // host() keeps the square brackets of an IPv6 literal, which getaddrinfo does not accept.
        if (u->host_type() == boost::urls::host_type::ipv6) host = std::string(u->encoded_host_address());
        auto port = u->has_port() ? u->port_number() : (u->scheme() == "https" ? 443 : 80);
        auto r = resolve_public(host, error);
        if (!r.ok) return std::nullopt;
        CURL* curl = curl_easy_init();
        if (!curl) {
            error = "内部错误";
            return std::nullopt;
        }
        std::string body;
        // Pin the checked address so the connection goes exactly there.
        std::string pin = host + ":" + std::to_string(port) + ":" + (r.ip.find(':') != std::string::npos ? "[" + r.ip + "]" : r.ip);
        // The entry has the form host:port:address and spares curl a lookup of its own, whose
        // answer could differ from the checked one. The URL keeps the host name, so the Host
        // header and the certificate check still use it.
        curl_slist* resolve = curl_slist_append(nullptr, pin.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // curl would follow a redirect without the address check above, so the loop does it
        // instead.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // The limit holds for one hop, so a chain of redirects can take longer in total.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        // Keeps curl from using signals for its timeouts, which do not mix with threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        char* ctype = nullptr;
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ctype);
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        // Both strings are copied here because the pointers from getinfo belong to the handle and
        // die with curl_easy_cleanup.
        std::string content_type = ctype ? lower(ctype) : "";
        std::string next = location ? location : "";
        curl_slist_free_all(resolve);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK) {
            error = std::string("获取失败: ") + curl_easy_strerror(rc);
            return std::nullopt;
        }
        // A redirect without a target falls through and is reported as a status other than 200.
        if (status >= 300 && status < 400 && !next.empty()) {
            url = next;  // checked again on the next hop
            continue;
        }
        if (status != 200) {
            error = "远端返回 " + std::to_string(status);
            return std::nullopt;
        }
        if (!starts_with(content_type, "image/")) {
            error = "远端内容不是图片";
            return std::nullopt;
        }
        return Fetched{std::move(body), content_type};
    }
    error = "重定向次数过多";
    return std::nullopt;
}

}  // namespace cloud
