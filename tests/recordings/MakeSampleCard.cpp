// Writes the sample card into a folder: vant-sample-card CARD makes CARD/VANT/PODCASTS and its files.

#include "SampleCard.h"

#include <cstring>
#include <filesystem>
#include <iostream>

namespace
{
const char* const usage = "usage: vant-sample-card CARD-FOLDER\n"
                          "Writes the sample card's recordings into CARD-FOLDER/VANT/PODCASTS.\n";
}

int main (int argc, char** argv)
{
    // An option is never taken for a folder: "--help" asks for the usage, any other is refused.
    if (argc == 2 && (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0))
    {
        std::cout << usage;
        return 0;
    }

    if (argc == 2 && argv[1][0] == '-')
    {
        std::cerr << "unknown option: " << argv[1] << "\n" << usage;
        return 2;
    }

    if (argc != 2)
    {
        std::cerr << usage;
        return 2;
    }

    const auto podcasts = std::filesystem::path (argv[1]) / "VANT" / "PODCASTS";
    std::error_code error;
    std::filesystem::create_directories (podcasts, error);

    if (error || ! fixtures::writeSampleCard (podcasts.string()))
    {
        std::cerr << "cannot write the sample card into " << podcasts << "\n";
        return 1;
    }
    return 0;
}
