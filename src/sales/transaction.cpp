// Copies of transactions.
#include "sales/transaction.h"

namespace zentova {

std::unique_ptr<transrec> DuplicateTransrec(const transrec& source)
{
    auto copy = std::make_unique<transrec>();
    copy->Assign(source);
    return copy;
}

} // namespace zentova
