// Writes the sample card into a folder: vant-sample-card CARD makes CARD/VANT/PODCASTS and its files.

#include "SampleCard.h"

#include <filesystem>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vant-sample-card CARD-FOLDER\n";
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
