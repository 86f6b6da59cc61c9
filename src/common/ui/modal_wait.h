// The wait of every modal prompt: the window system keeps running on the main thread until
// the prompt is answered.
#pragma once

#include <functional>

namespace zentova {

// Processes events, sleeping 1 ms between rounds, until `finished` says so.
void ModalWait(const std::function<bool()>& finished);

} // namespace zentova
