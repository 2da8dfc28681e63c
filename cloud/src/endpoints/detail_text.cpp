// Detail-page copy from one product picture and the seller's text, posted as a form.
#include "answers/facts.hpp"
#include "domain/tasks.hpp"
#include "http/multipart.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// 12 MiB, or 12,582,912 bytes, handed to read_multipart as its limit.
constexpr std::size_t kMaxPartBytes = 12 * 1024 * 1024;

// Builds the copy from the recognised facts. The English form is shorter: it ignores points,
// shape, scenes and the supplementary flag, and the seller's text replaces the audience sentence.
std::string detail_copy(const Facts& f, const std::string& text, bool supplementary, bool english) {
    if (english) {
        std::string s = "【Highlights】\n" + f.name + " made of " + f.material + " with a " + f.finish + " finish.\n\n【Details】\n";
        return s + (text.empty() ? "Designed for " + f.audience + "." : text);
    }
    std::string s = "【商品亮点】\n";
    // Lists at most three points, numbered from 1; with fewer, the list is just shorter.
    for (std::size_t i = 0; i < f.points.size() && i < 3; ++i) s += std::to_string(i + 1) + ". " + f.points[i] + "\n";
    s += "\n【材质工艺】\n采用" + f.material + "，" + f.finish + "，" + f.shape + "的外形耐看耐用。\n";
    s += "\n【适用场景】\n" + join(f.scenes, "、") + "都能轻松胜任，适合" + f.audience + "。\n";
    // In Chinese the seller's text is added after the generated sections, and the flag changes
    // only its heading.
    if (!text.empty()) s += supplementary ? "\n【补充说明】\n" + text + "\n" : "\n【详情描述】\n" + text + "\n";
    return s;
}

}  // namespace

static void register_detail_text(App& app) {
    app.router.add(http::verb::post, "/api/v1/submit/generate-detail-text", Access::User, [&app](Request& q) {
        auto form = read_multipart(q, kMaxPartBytes);
        std::string text = trim(form.field("text_content"));
        if (app.cfg.test_control && parse_faults(text).has("gone")) refuse(404, "Not Found");
        const MultipartPart* image = form.file("image");
        if (!image || image->data.empty())
            return json_response(json::object{{"success", false}, {"error", "缺少商品图片，无法生成详情页文字"}}, 400);
        // Only the exact text "false" turns this off.
        bool supplementary = form.field("supplementary_mode") != "false";
        // Tests for a prefix after lowercasing, so "en", "en-US" and "English" all select English.
        bool english = lower(form.field("output_language")).rfind("en", 0) == 0;
        Facts f = product_of(image->data, text);
        return json_response(json::object{{"success", true}, {"text", detail_copy(f, text, supplementary, english)}});
    });
}

static const RouteGroup routes("detail-text", register_detail_text);

}  // namespace cloud
