// How many handhelds the server terminal serves at once: each has a whole program instance of its
// own, so their number is bounded. Kept in "handhelds.cfg" of the data folder, apart from NSC so
// that its layout stays as it is; what the bound does is the handheld server's business.
#pragma once

#include <string>

namespace zentova {

inline constexpr const char* kHandheldLimitFile = "handhelds.cfg";
inline constexpr int kDefaultHandheldLimit = 12;
inline constexpr int kMaxHandheldLimit = 64;

// The stored bound; the default when the file is missing or holds no number from 1 to
// kMaxHandheldLimit (the file is then left as it is).
int LoadHandheldLimit(const std::string& path);
// Stores the bound (brought into 1 to kMaxHandheldLimit) as one line of digits.
void SaveHandheldLimit(const std::string& path, int limit);

} // namespace zentova
