// Reaching an ESC/POS printer: the bytes of a job over a network connection (port 9100) or into
// a device file, and the real-time status read back the same way. Every step has a time limit,
// so that a printer that is off costs its worker seconds, never the till. Raw print queues go
// through the printing system, which the shell hands in (TEscPosRawQueueSend).
#pragma once

#include "printing/escpos_printers.h"
#include "printing/print_device.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace zentova {

struct TEscPosTimeouts {
    std::chrono::milliseconds connect{3000};
    // For the whole job to be taken.
    std::chrono::milliseconds send{15000};
    // For the status bytes.
    std::chrono::milliseconds reply{1500};
    // Set by the owner that is stopping: every wait ends within a tenth of a second, as if its
    // time had run out.
    const std::atomic<bool>* cancel = nullptr;
};

// Sends the bytes to a raw print queue as one job titled `title`; raises DocumentException.
using TEscPosRawQueueSend =
    std::function<void(const std::string& queue, const std::string& title, const std::string& bytes)>;

// Sends the whole job to a network or device printer. Raises DocumentException naming what
// failed when the printer cannot be reached or does not take all of it in time.
void SendEscPosBytes(const TEscPosPrinter& printer, const std::string& bytes, const TEscPosTimeouts& timeouts);

// Sends `request` and reads `replyBytes` bytes back; what came before the time ran out (empty
// when the printer could not be reached).
std::string QueryEscPos(const TEscPosPrinter& printer, const std::string& request, std::size_t replyBytes,
                        const TEscPosTimeouts& timeouts);

} // namespace zentova
