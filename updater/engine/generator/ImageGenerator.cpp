// Writes the images that the updater compiles in into the folder given: "firmware", the three USB
// products' firmware images, or "radio", the two radio-module update files. The bytes are the same
// on every build.

#include "sim/FirmwareImageRecipe.h"
#include "sim/RadioImageRecipe.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
template <typename Recipes, typename Make>
int writeAll (const Recipes& recipes, const std::string& folder, Make make)
{
    for (const auto& recipe : recipes)
    {
        const auto bytes = make (recipe);
        const auto path = folder + "/" + recipe.fileName;
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));

        if (! out)
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";

    if (kind == "firmware")
        return writeAll (sim::firmwareImageRecipes, argv[2], [] (const auto& r) { return sim::makeFirmwareImage (r); });

    if (kind == "radio")
        return writeAll (sim::radioImageRecipes, argv[2], [] (const auto& r) { return sim::radioUpdateFile (r); });

    std::fprintf (stderr, "usage: %s firmware|radio OUTPUT_FOLDER\n", argv[0]);
    return 2;
}
