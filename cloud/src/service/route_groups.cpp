/*
 * Collects name and function pairs in one static list as registration objects are constructed,
 * then calls the functions in name order, whatever order they were announced in.
 */
#include "service/route_groups.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cloud {

namespace {

std::vector<std::pair<std::string, RouteGroupFn>>& groups() {
    // Created on first use, so registration objects constructed during static initialisation find
    // it ready.
    static std::vector<std::pair<std::string, RouteGroupFn>> g;
    return g;
}

}  // namespace

RouteGroup::RouteGroup(std::string name, RouteGroupFn add) {
    for (auto& [n, fn] : groups())
        if (n == name) throw std::logic_error("route group announced twice: " + name);
    groups().emplace_back(std::move(name), add);
}

void add_route_groups(App& app) {
    auto sorted = groups();
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [name, add] : sorted) add(app);
}

}  // namespace cloud
