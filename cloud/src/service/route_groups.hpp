#pragma once
// Route groups announce themselves: each endpoint file holds one registration object, so adding an
// endpoint file touches no shared list. Groups are added to the routing table in name order.
#include <string>

namespace cloud {

class App;

using RouteGroupFn = void (*)(App& app);

struct RouteGroup {
    RouteGroup(std::string name, RouteGroupFn add);
};

// Adds every announced group to the app's routing table.
void add_route_groups(App& app);

}  // namespace cloud
