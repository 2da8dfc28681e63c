#pragma once
// Size parameters of the built-in drawing models, in the shape the size pickers read: a ratio
// parameter and a resolution parameter, each an enum with its options.
#include <optional>

#include "service/util.hpp"

namespace cloud {

struct SizeParams {
    json::array param_definitions;
    json::object request_mapping;  // our field name -> the provider's
};

// nullopt for models without a built-in size set (language, video, audio, unknown names).
std::optional<SizeParams> built_in_size_params(const std::string& model_name);

}  // namespace cloud
