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

// A send that failed after the printer had been handed part of the job: that part may have
// printed, so sending the job again may print it twice.
ZENTOVA_EXCEPTION(EscPosCutShortException, DocumentException);

// Sends the whole job to a network or device printer and returns once the printer has it: every
// byte has left this computer's send queue (a connection's bytes acknowledged by the printer, a
// serial line's or a named pipe's buffer emptied). Bytes merely handed to the queue are not
// taken: a printer that stops reading leaves them there. Raises DocumentException naming what
// failed when the printer cannot be reached or does not take all of it in time
// (EscPosCutShortException when some of it was handed over). A device must be a character
// device or a named pipe: an ordinary file is never written.
void SendEscPosBytes(const TEscPosPrinter& printer, const std::string& bytes, const TEscPosTimeouts& timeouts);

// Opens the drawer through a network or device printer and returns once the printer has
// answered a status request sent after the pulse. Before the pulse the printer must answer
// that it is online within `timeouts.reply`: a printer that is offline, slow or silent would
// keep the pulse and open the drawer whenever it comes back, so it is not sent one. Every wait
// ends by `deadline`. Raises DocumentException when the pulse was not sent
// (EscPosCutShortException when it was sent but not confirmed).
void SendEscPosPulse(const TEscPosPrinter& printer, const std::string& pulse, const TEscPosTimeouts& timeouts,
                     std::chrono::steady_clock::time_point deadline);

// Sends `request` and reads `replyBytes` bytes back; what came before the time ran out (empty
// when the printer could not be reached).
std::string QueryEscPos(const TEscPosPrinter& printer, const std::string& request, std::size_t replyBytes,
                        const TEscPosTimeouts& timeouts);

} // namespace zentova
