// The kitchen display's cards for one leave of the sale screen, made from the order's lines: each
// dish with the extras that follow it in the order, one card per role for what was added and one
// for what was taken away. The printed tickets are worked out apart from this (kitchen_tickets.h).
#pragma once

#include "kitchen/kitchen_display.h"
#include "printing/kitchen_tickets.h"
#include "sales/category_printers.h"
#include "sales/sales_menu.h"
#include "sales/transaction.h"

#include <functional>
#include <string>
#include <vector>

namespace zentova {

struct TRoleCard {
    std::string role;
    TKitchenCard card;
};

// The cards for the change from `oldOrder` to `newOrder` (the sale screen's snapshot and the
// order as it is left), for the roles that `displayed` names. A dish's line carries its extras
// and goes to the dish's role; an extra of another role goes to its own role as well, naming its
// dish, and an extra added to a dish sent before goes to both as an extra for that dish. Equal
// lines of a card are counted together. `tickets` (those of this leave, as KitchenTickets made
// them) give each card the numbers of its role's tickets; a card of a role without one takes
// the numbers of the whole leave.
std::vector<TRoleCard> KitchenCards(const transrec& oldOrder, const transrec& newOrder,
                                    const std::vector<TKitchenTicket>& tickets, const TCategoryList& categories,
                                    const TCategoryPrinters& printers,
                                    const std::function<bool(const std::string& role)>& displayed);

} // namespace zentova
