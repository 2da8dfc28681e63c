// multipart/form-data through GMime's MIME parser: the request's Content-Type header is put in
// front of the body, so that the parser sees one MIME entity and splits it at its boundary.
#include "http/multipart.hpp"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace cloud {

namespace {

constexpr std::size_t kMaxParts = 64;

void init_gmime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Gives back the one reference that a GMime constructor hands to its caller. Objects that GMime
// only lends, such as the parts of a multipart, must not be put in a Ref.
struct Unref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string part_bytes(GMimePart* part, std::size_t cap) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    // Writing the wrapper out undoes the transfer encoding, so cap is compared with the decoded
    // size. A part of exactly cap bytes passes.
    if (g_mime_data_wrapper_write_to_stream(content, out.get()) < 0) refuse(400, "上传内容无法读取");
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    if (bytes->len > cap) refuse(413, "上传的文件过大");
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace

std::string MultipartForm::field(std::string_view name) const {
    for (auto& p : parts)
        if (p.name == name && p.filename.empty()) return p.data;
    return {};
}

// The pointer leads into parts and holds only while the form lives and its vector is unchanged.
const MultipartPart* MultipartForm::file(std::string_view name) const {
    for (auto& p : parts)
        if (p.name == name && !p.filename.empty()) return &p;
    return nullptr;
}

MultipartForm read_multipart(const Request& req, std::size_t max_part_bytes) {
    // Only a copy is lowered for the comparison. The header built below keeps the original text,
    // because the boundary in it is case-sensitive.
    if (lower_ascii(req.content_type).rfind("multipart/form-data", 0) != 0) refuse(400, "请求须为 multipart/form-data 表单");
    init_gmime();
    // The blank line ends the header block, so the parser takes the request body as the entity's
    // content.
    std::string header = "Content-Type: " + req.content_type + "\r\n\r\n";
    Ref<GMimeStream> head(g_mime_stream_mem_new_with_buffer(header.data(), header.size()));
    // The body is read in place: a non-owning memory stream over the request's buffer.
    GByteArray view{reinterpret_cast<guint8*>(const_cast<char*>(req.body.data())), static_cast<guint>(req.body.size())};
    Ref<GMimeStream> body(g_mime_stream_mem_new_with_byte_array(&view));
    // An owning stream would free the byte array when destroyed, yet view is on the stack and its
    // data belongs to req.body.
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(body.get()), FALSE);
    Ref<GMimeStream> whole(g_mime_stream_cat_new());
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), head.get());
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), body.get());

    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(whole.get()));
    Ref<GMimeObject> entity(g_mime_parser_construct_part(parser.get(), nullptr));
    if (!entity || !GMIME_IS_MULTIPART(entity.get())) refuse(400, "表单内容无法解析");
    auto* multipart = GMIME_MULTIPART(entity.get());
    int count = g_mime_multipart_get_count(multipart);
    // The count covers nested and unnamed parts too, though the loop below skips them.
    if (count < 0 || static_cast<std::size_t>(count) > kMaxParts) refuse(413, "表单字段过多");

    MultipartForm form;
    for (int i = 0; i < count; ++i) {
        GMimeObject* obj = g_mime_multipart_get_part(multipart, i);
        if (!GMIME_IS_PART(obj)) continue;  // nested multiparts are not part of a form
        MultipartPart p;
        const char* name = g_mime_object_get_content_disposition_parameter(obj, "name");
        if (!name) continue;
        p.name = name;
        if (const char* file = g_mime_part_get_filename(GMIME_PART(obj))) p.filename = file;
        if (GMimeContentType* ct = g_mime_object_get_content_type(obj)) {
            // This string is allocated for the caller and needs g_free, unlike name and file,
            // which stay with the part.
            if (char* mime = g_mime_content_type_get_mime_type(ct)) {
                p.content_type = mime;
                g_free(mime);
            }
        }
        p.data = part_bytes(GMIME_PART(obj), max_part_bytes);
        form.parts.push_back(std::move(p));
    }
    return form;
}

}  // namespace cloud
