// Which picture lies in which of the point-of-sale program's resource containers (in the static
// folder, scrambled with the resource key). The build draws the pictures and packs them by this
// list; the program looks pictures up by it.
#pragma once

#include <string>
#include <vector>

namespace zentova {

struct TResourceContainer {
    std::string name;                 // file name without ".refc"
    std::vector<std::string> entries; // picture names inside it
};

// All resource containers, in the order start-up opens them ("LoadingRes" first).
const std::vector<TResourceContainer>& ResourceContainers();

// The container that holds an entry (letter case ignored), or an empty text.
std::string ResourceContainerOf(const std::string& entry);

// The loading animation's frame for an angle of 0, 15, … 345 degrees: "ap" + angle + ".bmp".
std::string LoadingFrameName(int angle);

// Main-menu module pictures, in module order: module name + ".bmp".
const std::vector<std::string>& ModulePictureNames();

} // namespace zentova
