#pragma once
#include <string>

namespace cloud {
class App;
// Marks a pending order paid, credits its points and announces it on the order's channel.
// Answers false when the order is unknown or not pending.
bool mark_order_paid(App& app, const std::string& order_no);
}  // namespace cloud
