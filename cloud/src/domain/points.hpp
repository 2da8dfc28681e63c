#pragma once
// The three pots of an account (monthly quota, resource pack, balance), charges, refunds and the ledger.
#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"
#include "service/util.hpp"

namespace cloud {

struct Pots {
    std::int64_t balance = 0;
    std::int64_t resource_pack = 0;
    std::int64_t monthly_quota = 0;
    std::int64_t monthly_consumed = 0;
    std::string plan_type;
    std::string plan_name;
    std::optional<std::int64_t> plan_start;
    std::optional<std::int64_t> plan_expires;
    std::int64_t order_quantity = 1;
    std::int64_t total_earned = 0;
    bool plan_expired = false;

    // An expired plan's quota is no longer spendable.
    std::int64_t monthly_left() const {
        return plan_expired ? 0 : std::max<std::int64_t>(0, monthly_quota - monthly_consumed);
    }
    std::int64_t available() const { return monthly_left() + resource_pack + balance; }
};

struct Charge {
    std::int64_t monthly = 0, pack = 0, balance = 0;
    std::int64_t total() const { return monthly + pack + balance; }
};

// Callers hold the store lock (or a transaction) around these. Loading also starts a new quota
// month when the last one has ended.
Pots load_pots(Db& db, std::int64_t user_id);
// Takes the amount from the monthly quota first, then the resource pack, then the balance.
// nullopt (and nothing changed) when the account holds less.
std::optional<Charge> charge_points(Db& db, std::int64_t user_id, std::int64_t amount, std::optional<std::int64_t> task_id,
                                    const std::string& task_type, const std::string& model, const std::string& resolution);
// Gives back exactly what a charge took, pot by pot.
void refund_points(Db& db, std::int64_t user_id, const Charge& c, std::int64_t task_id, const std::string& task_type,
                   const std::string& remark);
// Ledger row of another kind ("recharge", "bonus", "manual_adjust"); amount signed.
void ledger_add(Db& db, std::int64_t user_id, const std::string& type, std::int64_t amount, std::int64_t before,
                const std::string& remark);

json::object points_json(const Pots& p);
json::value subscription_json(const Pots& p);
// Account figures at the top level of a batch-poll answer.
void put_account_figures(json::object& o, const Pots& p);

}  // namespace cloud
