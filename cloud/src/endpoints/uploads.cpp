// Uploads: data-URL uploads, media checks, material records and presigned PUT addresses.
#include <fstream>
#include <map>
#include <set>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "results/render.hpp"

namespace cloud {

namespace {

constexpr std::size_t kUploadCap = 48ull * 1024 * 1024;

std::string ext_for(const std::string& mime) {
    if (mime == "image/png") return "png";
    if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
    if (mime == "image/webp") return "webp";
    if (mime == "image/gif") return "gif";
    if (mime == "video/mp4") return "mp4";
    if (mime == "video/webm") return "webm";
    if (mime == "audio/mpeg" || mime == "audio/mp3") return "mp3";
    if (mime == "audio/wav" || mime == "audio/x-wav" || mime == "audio/wave") return "wav";
    return "";
}

// The pages take any image file ("image/*"). Types browsers show and the renderer reads are kept
// as sent; any other picture (BMP, TIFF, ...) is kept as a PNG of the same picture, so every
// address the service answers serves a type a page can draw. SVG is not taken: it is a document
// that may load other files, not a picture.
bool kept_as_png(const std::string& mime) {
    return starts_with(mime, "image/") && ext_for(mime).empty() && mime != "image/svg+xml";
}

// The bytes to store for an upload of that type, and their extension; nullopt when they are not
// a picture of that kind.
std::optional<std::pair<std::string, std::string>> stored_image(const std::string& mime, std::string bytes) {
    if (kept_as_png(mime)) {
        auto png = to_png(bytes);
        if (!png) return std::nullopt;
        return std::pair{std::move(*png), std::string("png")};
    }
    if (!probe_image(bytes)) return std::nullopt;
    return std::pair{std::move(bytes), ext_for(mime)};
}

constexpr std::size_t kPresignedCap = 20ull * 1024 * 1024;

struct Presigned {
    std::string content_type;
    std::string name;  // the media name the PUT will write
    std::int64_t expires = 0;
};

std::mutex presigned_mutex;
std::map<std::string, Presigned>& presigned() {
    static std::map<std::string, Presigned> m;
    return m;
}

}  // namespace

static void register_uploads(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::post, b + "/materials/upload-base64", Access::User, [&app](Request& q) {
        std::string data_url = jstr(q.json(), "data_url");
        if (data_url.empty()) refuse_field("data_url", "缺少 data_url");
        auto d = parse_data_url(data_url);
        if (!d) refuse_field("data_url", "data_url 不是有效的 base64 数据地址");
        auto ext = ext_for(d->mime);
        if (ext.empty() && !kept_as_png(d->mime)) refuse(400, "只接受图片、视频或音频数据");
        if (d->bytes.size() > kUploadCap) refuse(413, "文件过大");
        std::string bytes = std::move(d->bytes);
        if (starts_with(d->mime, "image/")) {
            auto image = stored_image(d->mime, std::move(bytes));
            if (!image) refuse(400, "图片数据无法解码");
            std::tie(bytes, ext) = std::move(*image);
        }
        auto url = app.store_media(bytes, ext);
        return json_response(json::object{{"success", true}, {"url", url}, {"data", json::object{{"url", url}}}});
    });

    r.add(V::post, b + "/materials/check-cas", Access::User, [&app](Request& q) {
        std::string url = jstr(q.json(), "cos_url");
        bool ours = starts_with(url, app.public_base() + "/media/") || starts_with(url, "/media/");
        bool alive = ours ? app.media_file(url).has_value() : true;
        return json_response(json::object{{"success", true}, {"alive", alive}, {"cos_url", url}});
    });

    r.add(V::post, b + "/materials/create", Access::User, [](Request& q) {
        // Metadata only: `localPath` is never read or trusted.
        auto& body = q.json();
        return json_response(json::object{{"success", true},
                                          {"material", json::object{{"name", jstr(body, "name")},
                                                                    {"fileType", jstr(body, "fileType")},
                                                                    {"fileSize", jint(body, "fileSize")}}}});
    });

    // Presigned uploads: one object per address, image types only, short expiry, size cap.
    r.add(V::post, b + "/upload/presigned-url", Access::User, [&app, b](Request& q) {
        auto& body = q.json();
        std::string type = lower(trim(jstr(body, "content_type", "image/png")));
        std::string ext = kept_as_png(type) ? "png" : starts_with(type, "image/") ? ext_for(type) : "";
        if (ext.empty()) refuse_field("content_type", "只支持图片类型");
        static const std::set<std::string> prefixes = {"reference-images", "materials", "works"};
        if (!prefixes.count(jstr(body, "prefix", "reference-images"))) refuse_field("prefix", "不支持的前缀");
        auto secs = std::clamp<std::int64_t>(jint(body, "expires_seconds", 3600), 60, 3600);
        std::string token = random_hex(24);
        std::string name = random_hex(16) + "." + ext;
        {
            std::lock_guard g(presigned_mutex);
            auto now = now_ms();
            for (auto it = presigned().begin(); it != presigned().end();)
                it = it->second.expires < now ? presigned().erase(it) : std::next(it);
            presigned()[token] = Presigned{type, name, now + secs * 1000};
        }
        return json_response(json::object{{"success", true},
                                          {"presigned_url", app.public_base() + b + "/upload/put/" + token},
                                          {"final_url", app.public_base() + "/media/" + name},
                                          {"expires_seconds", secs}});
    });
    r.add(V::put, b + "/upload/put/{token}", Access::None, [&app](Request& q) {
        Presigned p;
        {
            std::lock_guard g(presigned_mutex);
            auto it = presigned().find(q.param("token"));
            if (it == presigned().end() || it->second.expires < now_ms()) refuse(403, "上传地址无效或已过期");
            p = it->second;
            if (lower(trim(q.content_type)) != p.content_type) refuse(400, "Content-Type 与签名不符");
            if (q.body.size() > kPresignedCap) refuse(413, "文件过大");
        }
        auto image = stored_image(p.content_type, q.body);
        if (!image) refuse(400, "图片数据无法解码");
        {
            std::lock_guard g(presigned_mutex);
            // Single use: of two PUTs at once, one writes.
            if (!presigned().erase(q.param("token"))) refuse(403, "上传地址无效或已过期");
        }
        auto tmp = app.media_dir() / (p.name + ".part");
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << image->first;
        fs::rename(tmp, app.media_dir() / p.name);
        return ok_response("已上传");
    });
}

static const RouteGroup routes("uploads", register_uploads);

}  // namespace cloud
