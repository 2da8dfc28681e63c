#pragma once
// The product every analysis answer describes: picked from a small table by the photo's content
// (by the caller's text when there is no photo), so every analysis of one photo names the same
// product whatever it asks. Shared pieces of the answer shapes.
#include <optional>
#include <string>
#include <vector>

#include "service/util.hpp"

namespace cloud {

struct Facts {
    std::string name, category, material, finish, shape, audience, price;
    std::vector<std::string> colors, points, scenes, keywords, styles;
};

Facts facts_for(const std::string& seed);
// The product a request shows: its photo's, else its text's.
Facts product_of(const std::optional<std::string>& photo, const std::string& text);

json::array arr(const std::vector<std::string>& v);
std::string join(const std::vector<std::string>& v, const std::string& sep);

// The product object of the structured answers (every field the pages read).
json::object product_facts(const Facts& f);
// {visualKeywords, suitableStyles}.
json::object visual_strategy(const Facts& f);
// A title line a page can name a set by (the product and what was planned), a lead sentence,
// then "【STRUCTURED_DATA】" and the object on its own line.
std::string structured(const json::object& o, const std::string& title, const std::string& lead);

}  // namespace cloud
