// The addresses from which the kitchen display's cards may be bumped, as the staff typed them on
// the Network Server screen ("192.168.1.*, 192.168.1.20"; empty: from anywhere). Kept in
// "kitchen_bump.cfg" of the data folder, apart from NSC so that its layout stays as it is; what the
// patterns mean is the kitchen display's business.
#pragma once

#include <string>

namespace zentova {

inline constexpr const char* kKitchenBumpAddressesFile = "kitchen_bump.cfg";
// Longer text is cut to this when read or saved.
inline constexpr std::size_t kLongestKitchenBumpAddresses = 1024;

// The stored text, one line; empty when the file is missing.
std::string LoadKitchenBumpAddresses(const std::string& path);
// Stores the text (line ends become spaces) atomically.
void SaveKitchenBumpAddresses(const std::string& path, const std::string& text);

} // namespace zentova
