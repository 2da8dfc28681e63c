/*
 * Holds a fixed table of image models with the shapes and resolutions they accept, and turns a
 * matching entry into parameter definitions and a request mapping. A lookup walks the table by
 * exact model name and builds fresh JSON for the match. Names outside the table get nullopt.
 */
#include "domain/model_sizes.hpp"

#include <vector>

namespace cloud {

namespace {

// Models that take the same fields and values share one set. Both value lists must be non-empty
// and their order matters, since the first entry becomes the default.
struct SizeSet {
    std::vector<const char*> models;
    const char* ratio_param;       // the provider's ratio field
    const char* resolution_param;  // the provider's resolution field
    std::vector<const char*> ratios;
    std::vector<const char*> resolutions;
};

// What each provider's endpoint accepts: the aggregator's banana models take every common ratio at
// 1K-4K; its GPT image models draw square and 3:2 shapes; the edit endpoint draws 1K only; the
// seedream models start at 2K.
const std::vector<SizeSet>& size_sets() {
    // Built on the first call and shared afterwards. A model name belongs in one set, as the
    // lookup stops at the first match.
    static const std::vector<SizeSet> sets = {
        {{"nano-banana-2", "nano-banana-2-pro", "nano-banana-2-pro-vip"},
         "aspectRatio",
         "imageSize",
         {"1:1", "3:4", "4:3", "9:16", "16:9", "2:3", "3:2", "4:5", "5:4", "21:9"},
         {"1K", "2K", "4K"}},
        {{"gpt-image-2"}, "aspectRatio", "imageSize", {"1:1", "3:2", "2:3"}, {"1K", "2K", "4K"}},
        {{"memefast-gpt-image-2-edit"}, "aspectRatio", "imageSize", {"1:1", "3:2", "2:3"}, {"1K"}},
        {{"doubao-seedream-4-5-251128", "doubao-seedream-5-0-260128"},
         "aspectRatio",
         "resolution",
         {"1:1", "3:4", "4:3", "9:16", "16:9", "2:3", "3:2", "21:9"},
         {"2K", "4K"}},
    };
    return sets;
}

json::array texts(const std::vector<const char*>& v) {
    json::array a;
    for (auto* s : v) a.push_back(json::value(s));
    return a;
}

}  // namespace

std::optional<SizeParams> built_in_size_params(const std::string& model_name) {
    for (auto& set : size_sets())
        for (auto* m : set.models)
            if (model_name == m) {
                SizeParams p;
                // Both parameters are optional enums under the provider's own field names. For the
                // seedream models the second is "resolution" with default 2K.
                p.param_definitions = json::array{
                    json::object{{"name", set.ratio_param}, {"label", "宽高比"}, {"type", "enum"},
                                 {"description", "画面宽高比"}, {"required", false}, {"default", set.ratios.front()},
                                 {"supported", true}, {"options", texts(set.ratios)}},
                    json::object{{"name", set.resolution_param}, {"label", "分辨率"}, {"type", "enum"},
                                 {"description", "输出分辨率档位"}, {"required", false},
                                 {"default", set.resolutions.front()}, {"supported", true},
                                 {"options", texts(set.resolutions)}},
                };
                // Keys are the general names and values the provider's fields: for gpt-image-2,
                // "resolution" maps to "imageSize". These must match the names defined above.
                p.request_mapping = json::object{{"prompt", "prompt"},
                                                 {"aspectRatio", set.ratio_param},
                                                 {"resolution", set.resolution_param}};
                return p;
            }
    return std::nullopt;
}

}  // namespace cloud
