// A transaction: a paid order with its date, number, user and the totals' settings of its day.
// The same record serves the purchase files. Reading and writing it is transaction_file.h.
#pragma once

#include "common/date_time.h"
#include "sales/table_order.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zentova {

// The number of a transaction that has none yet (all bits set); numbers print as number + 1.
inline constexpr std::uint32_t kNoTransactionNumber = 0xFFFFFFFFu;
// Gratuity or tendered amount that was not entered.
inline constexpr double kNotEntered = -1.0;

class transrec {
public:
    TDateTime dateTime = 0;
    // The sales menu version whose category and item indices the lines use.
    std::uint32_t menuVersion = 0;
    // The two header lines of the receipt, joined.
    std::string receiptHeader;
    std::uint32_t number = kNoTransactionNumber;
    // 0-based table index.
    std::uint8_t table = 0;
    std::string user;
    double gratuity = kNotEntered;
    double tendered = kNotEntered;
    // The lines; the order number field carries the VAT rules (see VatRules).
    ordlisttype order;
    // 0 "Don't Round", 1 "Nearest 10 Cents", 2 "Nearest 100 Cents"; kept as stored.
    std::uint8_t rounding = 0;
    bool alwaysRoundDown = false;
    std::string paymentType;
    bool registeredForVat = true;
    std::string vatName = "Vat";

    // The VAT rules value, kept in the order's last field as the file stores it.
    std::uint32_t VatRules() const { return order.orderNumber; }
    void SetVatRules(std::uint32_t rules) { order.orderNumber = rules; }

    // Copies every field, the lines and their stock details as new lists.
    void Assign(const transrec& source) { *this = source; }

    bool operator==(const transrec&) const = default;
};

// A new transaction assigned from `source`.
std::unique_ptr<transrec> DuplicateTransrec(const transrec& source);

} // namespace zentova
