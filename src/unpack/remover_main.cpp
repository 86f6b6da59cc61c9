// Program entry of the folder remover: remover FOLDER deletes that folder of the user's Start
// menu (program shortcuts) with everything in it.
#include "unpack/folder_remover.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return zentova::RunRemover(zentova::StartMenuFolder(), arguments, std::cerr);
}
