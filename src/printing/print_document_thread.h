// The worker behind every local print: the page is composed on the main thread (through the
// hand-over queue, so printing never overlaps other main-thread work), then handed to the
// printing system from the worker, so a slow print server never holds up the screens. A failure
// becomes a soft error; the document is lost and the program goes on.
#pragma once

#include "common/thread_x.h"
#include "printing/print_document.h"

#include <memory>

namespace zentova {

class TPrintDocumentThread : public TThreadX {
public:
    // Frees itself when done. The request holds its own copy of the picture.
    TPrintDocumentThread(std::shared_ptr<const TPrintSystem> system, TPrintRequest request);

protected:
    void ExecuteX() override;

private:
    std::shared_ptr<const TPrintSystem> m_system;
    TPrintRequest m_request;
};

} // namespace zentova
