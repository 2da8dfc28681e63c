#pragma once
// Order rules: what an order costs and awards, the order row and its view, and payment.
#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"
#include "service/util.hpp"

namespace cloud {
class App;

struct OrderRow {
    std::int64_t id = 0, user_id = 0, quantity = 1, points = 0;
    std::optional<std::int64_t> plan_id;
    std::string order_no, plan_name, plan_type, method, status, qr;
    double amount = 0;
    std::int64_t created_at = 0;
};

// The columns read_order expects, in its order.
extern const char* const kOrderColumns;
OrderRow read_order(Stmt& st);
json::object order_json(const OrderRow& o);

// The body's text under its camelCase or else its snake_case key.
std::string either_key(const json::value& body, const char* camel, const char* snake);

struct OrderPrice {
    std::string kind;  // "topup", "month" or "year"
    std::int64_t quantity = 1;
    double amount = 0;
    std::int64_t points = 0;
};
// The price and points of an order for the plan as the body asks for it; refuses a top-up amount
// the plan does not allow.
OrderPrice price_order(const json::object& plan, const json::value& body);

// Marks a pending order paid, credits its points and announces it on the order's channel.
// Answers false when the order is unknown or not pending.
bool mark_order_paid(App& app, const std::string& order_no);
// The first message of an order's payment channel: the paid event when the order is paid already.
// known tells whether the order exists.
std::optional<std::string> payment_hello(App& app, const std::string& order_no, bool& known);
}  // namespace cloud
