// Writes the three firmware images that the updater compiles in, into the folder given as its only
// argument. The images are deterministic: the same bytes on every build.

#include "sim/FirmwareImageRecipe.h"

#include <cstdio>
#include <fstream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }

    for (const auto& recipe : sim::firmwareImageRecipes)
    {
        const auto image = sim::makeFirmwareImage (recipe);
        const auto path = std::string (argv[1]) + "/" + recipe.fileName;
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (image.data()), static_cast<std::streamsize> (image.size()));

        if (! out)
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    return 0;
}
