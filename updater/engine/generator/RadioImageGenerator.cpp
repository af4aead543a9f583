// Writes the two radio-module update files that the updater compiles in, into the folder given as
// its only argument. The files are deterministic: the same bytes on every build.

#include "sim/RadioImageRecipe.h"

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

    for (const auto& recipe : sim::radioImageRecipes)
    {
        const auto file = sim::radioUpdateFile (recipe);
        const auto path = std::string (argv[1]) + "/" + recipe.fileName;
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (file.data()), static_cast<std::streamsize> (file.size()));

        if (! out)
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    return 0;
}
