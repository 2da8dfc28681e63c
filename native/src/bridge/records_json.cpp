/*
 * Turns a JSON value into a typed request record, or into the text of the first thing wrong with
 * it, and turns result records back into JSON. Each record reader wraps its value in a Fields,
 * checks the shape, takes the fields in declared order and last refuses surplus array elements.
 * Fields hands each found value to a small typed reader such as read_text, whose failure text
 * travels up unchanged through PRAVEN_FIELD. The position numbers and the count given to Fields
 * must agree with the record's field order, because the array form has no names to check them
 * against.
 */
#include "bridge/records_json.hpp"

#include <boost/json/serialize.hpp>
#include <charconv>
#include <cmath>
#include <limits>

namespace praven::bridge {

// Scalars show their value, while a sequence or map is only named, so a large argument does not
// fill the error text.
std::string describe_json_value(const json::value& v) {
    switch (v.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return v.get_bool() ? "boolean `true`" : "boolean `false`";
        case json::kind::int64: return "integer `" + std::to_string(v.get_int64()) + "`";
        case json::kind::uint64: return "integer `" + std::to_string(v.get_uint64()) + "`";
        // Fixed notation can need over 300 characters (a double near 1e308 has 309 digits, a tiny
        // one over 300 zeros after the point), so the buffer is sized for that and to_chars cannot
        // run out of room.
        case json::kind::double_: {
            const double d = v.get_double();
            char buf[400];
            auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            std::string s(buf, r.ptr);
            // A float always shows its decimal point, so 1e7 reads 10000000.0, not like an integer.
            if (std::isfinite(d) && s.find('.') == std::string::npos) s += ".0";
            return "floating point `" + s + "`";
        }
        // Serializing adds the quotes and escapes quotes and control characters inside the text,
        // so the reason stays on one line.
        case json::kind::string: return "string " + json::serialize(v.get_string());
        case json::kind::array: return "sequence";
        case json::kind::object: return "map";
    }
    return "value";
}

std::string invalid_type(const json::value& v, std::string_view expected) {
    return "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected);
}

Result<std::string> read_text(const json::value& v) {
    if (!v.is_string()) return fail(invalid_type(v, "a string"));
    return std::string(v.get_string());
}

// One element that is not a string fails the whole list, and the reason names that element rather
// than the list. An empty array gives an empty list.
Result<std::vector<std::string>> read_text_list(const json::value& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.get_array().size());
    for (const auto& e : v.get_array()) {
        if (!e.is_string()) return fail(invalid_type(e, "a string"));
        out.emplace_back(e.get_string());
    }
    return out;
}

// The parser stores an integer as int64 when it fits and as uint64 above that, so both kinds must
// be accepted. A negative one is an invalid value, not an invalid type; 5.0 is a floating point
// and is refused even though it is whole.
Result<std::uint64_t> read_u64(const json::value& v) {
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64()) {
        if (v.get_int64() < 0)
            return fail("invalid value: integer `" + std::to_string(v.get_int64()) + "`, expected u64");
        return static_cast<std::uint64_t>(v.get_int64());
    }
    return fail(invalid_type(v, "u64"));
}

namespace {

// Reads a byte array given as JSON numbers. The output has its full size from the start and is
// filled by index; the first bad element drops it.
Result<std::vector<std::uint8_t>> read_bytes(const json::value& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    const auto& a = v.get_array();
    std::vector<std::uint8_t> out(a.size());
    std::size_t i = 0;
    for (const auto& e : a) {
        std::int64_t n;
        // Both integer kinds are brought into one int64 for the range test. An unsigned value
        // above 255 becomes 256, which is enough to fail that test and avoids a cast that could
        // turn a huge number negative.
        if (e.is_int64()) n = e.get_int64();
        else if (e.is_uint64()) n = e.get_uint64() > 255 ? 256 : static_cast<std::int64_t>(e.get_uint64());
        else return fail(invalid_type(e, "u8"));
        if (n < 0 || n > 255) {
            const std::string shown = e.is_uint64() ? std::to_string(e.get_uint64()) : std::to_string(n);
            return fail("invalid value: integer `" + shown + "`, expected u8");
        }
        out[i++] = static_cast<std::uint8_t>(n);
    }
    return out;
}

// Accepts integers too, so a volume of 1 reads like 1.0. The value passes through double and is
// then narrowed to float precision.
Result<float> read_f32(const json::value& v) {
    if (v.is_number()) return static_cast<float>(v.to_number<double>());
    return fail(invalid_type(v, "f32"));
}

// The fields of one record, taken from an object by name or from an array by position.
class Fields {
public:
    // Keeps a reference to the value and the bare name pointer, so both must outlive this object.
    // `count` is the length an array form must have, and is quoted when it is too short.
    Fields(const json::value& v, const char* record, std::size_t count)
        : v_(v), record_(record), count_(count) {}

    // The reason when the value is neither an object nor an array.
    std::optional<std::string> shape_error() const {
        if (v_.is_object() || v_.is_array()) return std::nullopt;
        return invalid_type(v_, std::string("struct ") + record_);
    }

    // Value of field `index`/`key`: nullptr when the object lacks it; for an array that is too
    // short, a failure.
    Result<const json::value*> get(std::size_t index, std::string_view key) const {
        // Anything that is not an object is taken for an array below without another check, so
        // shape_error must have passed before the first get.
        if (v_.is_object()) {
            const auto& o = v_.get_object();
            auto it = o.find(key);
            return it == o.end() ? nullptr : &it->value();
        }
        const auto& a = v_.get_array();
        // With a count of 4, an array of two elements fails at index 2 with "invalid length 2,
        // expected struct SaveFileRequest with 4 elements".
        if (index >= a.size())
            return fail("invalid length " + std::to_string(a.size()) + ", expected struct " + record_ +
                        " with " + std::to_string(count_) + " elements");
        return &a[index];
    }

    // Applies to the array form alone: an object with unknown members passes, since get looks up
    // just the names it is asked for.
    std::optional<std::string> trailing_error() const {
        if (v_.is_array() && v_.get_array().size() > count_)
            return "invalid length " + std::to_string(v_.get_array().size()) +
                   ", expected fewer elements in array";
        return std::nullopt;
    }

    // Returns the reason, or nullopt once `out` is set; on failure `out` is left as it was. An
    // explicit null counts as present and goes to the reader, so a text field answers "invalid
    // type: null, expected a string" instead of "missing field".
    template <class T, class Reader>
    std::optional<std::string> required(std::size_t index, std::string_view key, Reader read, T& out) const {
        auto field = get(index, key);
        if (!field) return field.error();
        if (!*field) return "missing field `" + std::string(key) + "`";
        auto r = read(**field);
        if (!r) return r.error();
        out = std::move(*r);
        return std::nullopt;
    }

    // An absent member and an explicit null both leave `out` empty, but a value of the wrong type
    // still fails. In the array form the place must be filled: a shot given as [1, null, "a.mp4"]
    // has no title, yet fails with "invalid length 3" because its fourth element is absent.
    template <class T, class Reader>
    std::optional<std::string> optional(std::size_t index, std::string_view key, Reader read,
                                        std::optional<T>& out) const {
        auto field = get(index, key);
        if (!field) return field.error();
        if (!*field || (*field)->is_null()) {
            out.reset();
            return std::nullopt;
        }
        auto r = read(**field);
        if (!r) return r.error();
        out = std::move(*r);
        return std::nullopt;
    }

private:
    const json::value& v_;
    const char* record_;
    std::size_t count_;
};

// Returns from the enclosing reader at the first reason, so the order of these lines decides which
// of several errors is reported.
#define PRAVEN_FIELD(expr)                      \
    if (auto why = (expr)) return fail(*why);

// Stops at the first bad shot and passes on its reason as it stands, without the shot's position.
// An empty array is accepted here.
Result<std::vector<ComposeFinalVideoShotRequest>> read_shots(const json::value& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<ComposeFinalVideoShotRequest> out;
    for (const auto& e : v.get_array()) {
        auto shot = read_compose_final_video_shot_request(e);
        if (!shot) return fail(shot.error());
        out.push_back(std::move(*shot));
    }
    return out;
}

}  // namespace

Result<SaveFileRequest> read_save_file_request(const json::value& v) {
    Fields f(v, "SaveFileRequest", 4);
    PRAVEN_FIELD(f.shape_error());
    SaveFileRequest r;
    PRAVEN_FIELD(f.required(0, "root_path", read_text, r.root_path));
    PRAVEN_FIELD(f.required(1, "category", read_text, r.category));
    PRAVEN_FIELD(f.required(2, "file_name", read_text, r.file_name));
    PRAVEN_FIELD(f.required(3, "data", read_bytes, r.data));
    PRAVEN_FIELD(f.trailing_error());
    return r;
}

// The count is 3, so an array that still carries a fourth element for the content is refused,
// while a "data" member in an object is ignored.
Result<SaveFileRequest> read_save_file_request(const json::value& v, std::string_view data) {
    Fields f(v, "SaveFileRequest", 3);
    PRAVEN_FIELD(f.shape_error());
    SaveFileRequest r;
    PRAVEN_FIELD(f.required(0, "root_path", read_text, r.root_path));
    PRAVEN_FIELD(f.required(1, "category", read_text, r.category));
    PRAVEN_FIELD(f.required(2, "file_name", read_text, r.file_name));
    PRAVEN_FIELD(f.trailing_error());
    // Copies the body byte for byte; a char above 0x7F keeps its bit pattern, so 0xFF becomes 255.
    r.data.assign(data.begin(), data.end());
    return r;
}

Result<AssembleVideosRequest> read_assemble_videos_request(const json::value& v) {
    Fields f(v, "AssembleVideosRequest", 3);
    PRAVEN_FIELD(f.shape_error());
    AssembleVideosRequest r;
    PRAVEN_FIELD(f.required(0, "root_path", read_text, r.root_path));
    PRAVEN_FIELD(f.required(1, "input_paths", read_text_list, r.input_paths));
    PRAVEN_FIELD(f.required(2, "output_file_name", read_text, r.output_file_name));
    PRAVEN_FIELD(f.trailing_error());
    return r;
}

Result<MixVideoAudioRequest> read_mix_video_audio_request(const json::value& v) {
    Fields f(v, "MixVideoAudioRequest", 4);
    PRAVEN_FIELD(f.shape_error());
    MixVideoAudioRequest r;
    PRAVEN_FIELD(f.required(0, "root_path", read_text, r.root_path));
    PRAVEN_FIELD(f.required(1, "input_video_path", read_text, r.input_video_path));
    PRAVEN_FIELD(f.required(2, "input_audio_path", read_text, r.input_audio_path));
    PRAVEN_FIELD(f.required(3, "output_file_name", read_text, r.output_file_name));
    PRAVEN_FIELD(f.trailing_error());
    return r;
}

// Called from read_shots for each element, so a shot may be an array even when the request around
// it is an object, and the other way round.
Result<ComposeFinalVideoShotRequest> read_compose_final_video_shot_request(const json::value& v) {
    Fields f(v, "ComposeFinalVideoShotRequest", 4);
    PRAVEN_FIELD(f.shape_error());
    ComposeFinalVideoShotRequest r;
    PRAVEN_FIELD(f.required(0, "index", read_u64, r.index));
    PRAVEN_FIELD(f.optional(1, "title", read_text, r.title));
    PRAVEN_FIELD(f.required(2, "video_path", read_text, r.video_path));
    PRAVEN_FIELD(f.optional(3, "narration_path", read_text, r.narration_path));
    PRAVEN_FIELD(f.trailing_error());
    return r;
}

// The two volumes stay empty when not given, which keeps "not set" distinct from 0. Their range is
// not checked here.
Result<ComposeFinalVideoRequest> read_compose_final_video_request(const json::value& v) {
    Fields f(v, "ComposeFinalVideoRequest", 7);
    PRAVEN_FIELD(f.shape_error());
    ComposeFinalVideoRequest r;
    PRAVEN_FIELD(f.required(0, "root_path", read_text, r.root_path));
    PRAVEN_FIELD(f.required(1, "shots", read_shots, r.shots));
    PRAVEN_FIELD(f.optional(2, "global_narration_path", read_text, r.global_narration_path));
    PRAVEN_FIELD(f.optional(3, "background_music_path", read_text, r.background_music_path));
    PRAVEN_FIELD(f.required(4, "output_file_name", read_text, r.output_file_name));
    PRAVEN_FIELD(f.optional(5, "bgm_volume", read_f32, r.bgm_volume));
    PRAVEN_FIELD(f.optional(6, "narration_volume", read_f32, r.narration_volume));
    PRAVEN_FIELD(f.trailing_error());
    return r;
}

#undef PRAVEN_FIELD

json::value to_json(const FileEntry& e) {
    return json::object{{"name", e.name}, {"size", e.size}, {"is_dir", e.is_dir}};
}

json::value to_json(const ImageEntry& e) {
    return json::object{{"name", e.name}, {"path", e.path}, {"size", e.size}};
}

json::value to_json(const SkippedEntry& e) { return json::object{{"name", e.name}, {"reason", e.reason}}; }

// The lists go through the vector template of the header, which calls the overload for the element
// type; an empty list is written as [], not left out.
json::value to_json(const ScanResult& r) {
    return json::object{{"images", to_json(r.images)}, {"skipped", to_json(r.skipped)}};
}

json::value to_json(const AssembleResult& r) {
    return json::object{{"output_path", r.output_path}, {"mode", r.mode}, {"input_count", r.input_count}};
}

json::value to_json(const MixResult& r) { return json::object{{"output_path", r.output_path}, {"mode", r.mode}}; }

json::value to_json(const ComposeResult& r) {
    return json::object{{"output_path", r.output_path},
                        {"mode", r.mode},
                        {"input_count", r.input_count},
                        {"has_narration", r.has_narration},
                        {"has_background_music", r.has_background_music}};
}

}  // namespace praven::bridge
