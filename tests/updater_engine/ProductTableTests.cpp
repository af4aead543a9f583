/*
 * Checks the product table and the UI resources chosen by product name. The product-table tests
 * cover index-to-name lookup and, for each name, the image, ids and updater class that
 * DeviceManager::createUpdater picks. The UI tests cover both pictures of each product, the
 * typeface a font's family and style resolve to, and the gold colour and heavy font. Every lookup
 * matches the name exactly. The UI tests run inside the GUI initialiser that the WithJuce fixture
 * holds for each test.
 */
#include "engine/DeviceManager.h"
#include "engine/HalvexProUpdater.h"
#include "engine/ProductTable.h"
#include "platform/VendorId.h"
#include "ui/EmbeddedTypefaces.h"
#include "ui/ProductPictures.h"
#include "ui/UpdaterStyle.h"

#include <gtest/gtest.h>

TEST (ProductTable, NamesByIndex)
{
    // Indices outside 0-2 give an empty name.
    const std::pair<int, const char*> cases[] = { { -1, "" }, { 0, "KQ-7" }, { 1, "Orvane" }, { 2, "Halvex Pro" }, { 3, "" } };
    for (const auto& [index, name] : cases)
        EXPECT_EQ (productNameForIndex (index), juce::String (name)) << "index " << index;
}

TEST (ProductTable, CreateUpdaterPicksTheProductsImageAndIdentity)
{
    struct Case
    {
        const char* name;
        std::uint16_t productId;
        int imageSize;
        FirmwareVersion imageVersion;
    };
    const Case cases[] = {
        { "KQ-7", 0x000B, 0x5800, { 1, 2, 3 } },
        { "Orvane", 0x0009, 0x5800, { 1, 0, 1 } },
        { "Halvex Pro", 0x0012, 0x1F8000, { 2, 0, 4 } },
    };

    for (const auto& c : cases)
    {
        const auto updater = DeviceManager::createUpdater (c.name);
        ASSERT_NE (updater, nullptr) << c.name;
        EXPECT_EQ (updater->getProductId(), c.productId) << c.name;
        EXPECT_EQ (updater->getVendorId(), platform::vantVendorId);
        EXPECT_EQ (updater->getImageSize(), c.imageSize) << c.name;
        EXPECT_TRUE (updater->getImageVersion() == c.imageVersion) << c.name;
        // A freshly made updater has connected to nothing: no device or bootloader version and a
        // page size of 0.
        EXPECT_TRUE (updater->getDeviceVersion().isMissing());
        EXPECT_TRUE (updater->getBootloaderVersion().isMissing());
        EXPECT_EQ (updater->getPageSize(), 0);
        // Only the product with id 0x0012 gets the HalvexProUpdater subclass.
        EXPECT_EQ (dynamic_cast<HalvexProUpdater*> (updater.get()) != nullptr, c.productId == 0x0012) << c.name;
    }

    // Names must match exactly: a different case, a trailing space or an empty name give no
    // updater.
    for (const char* unknown : { "Skylet", "kq-7", "", "Orvane " })
        EXPECT_EQ (DeviceManager::createUpdater (unknown), nullptr) << unknown;
}

// Pictures and typefaces use the framework's singletons, which its initialiser cleans up.
class WithJuce : public ::testing::Test
{
    // Built before each test body and destroyed after it, so the framework's singletons never
    // outlive one test.
    juce::ScopedJuceInitialiser_GUI gui;
};

using ProductPictures = WithJuce;
using EmbeddedTypefaces = WithJuce;
using UpdaterStyle = WithJuce;

TEST_F (ProductPictures, EveryProductHasBothViewsWithTheirProportions)
{
    struct Case
    {
        const char* name;
        float frontWidth, frontHeight, connectedWidth, connectedHeight;
    };
    // Skylet has pictures although createUpdater knows no such product. The sizes are the content
    // area of the parsed composite, compared within 0.01.
    const Case cases[] = {
        { "KQ-7", 474.98f, 174.28f, 639.26f, 202.35f },
        { "Orvane", 93.9f, 263.3f, 543.9f, 287.6f },
        { "Halvex Pro", 170.0787354f, 130.3937073f, 1133.9f, 862.3f },
        { "Skylet", 190.625f, 97.0672607f, 160.0f, 80.0f },
    };

    for (const auto& c : cases)
    {
        for (const bool connected : { false, true })
        {
            const auto picture = productImageForName (c.name, connected);
            ASSERT_NE (picture, nullptr) << c.name << (connected ? " connected" : " front");

            auto* composite = dynamic_cast<juce::DrawableComposite*> (picture.get());
            ASSERT_NE (composite, nullptr);
            const auto box = composite->getContentArea();
            EXPECT_NEAR (box.getWidth(), connected ? c.connectedWidth : c.frontWidth, 0.01f) << c.name;
            EXPECT_NEAR (box.getHeight(), connected ? c.connectedHeight : c.frontHeight, 0.01f) << c.name;
            EXPECT_GT (composite->getNumChildComponents(), 0);
        }
    }

    // Each call parses anew: the caller owns a fresh picture.
    const auto first = productImageForName ("Skylet", false);
    const auto second = productImageForName ("Skylet", false);
    EXPECT_NE (first.get(), second.get());
}

TEST_F (ProductPictures, UnknownOrMiswrittenNamesGiveNoPicture)
{
    // Lowercase, shortened, truncated and empty names give null for both views.
    for (const char* name : { "kq-7", "KQ7", "", "Halvex", "skylet" })
    {
        EXPECT_EQ (productImageForName (name, false), nullptr) << name;
        EXPECT_EQ (productImageForName (name, true), nullptr) << name;
    }
}

TEST_F (EmbeddedTypefaces, FamilyAndStyleChooseTheFace)
{
    struct Case
    {
        const char* family;
        const char* style;
        const char* faceName;   // family and style inside the font file; null: not embedded
        const char* faceStyle;
    };
    // Avenir styles map to the embedded Lato faces, and Roboto Condensed maps to the Roboto
    // Condensed Bold face. Rows with a null face name are fonts that are not embedded.
    const Case cases[] = {
        { "Avenir", "Book", "Lato", "Regular" },
        { "Avenir", "<Regular>", "Lato", "Regular" },
        { "Avenir", "Light", "Lato", "Light" },
        { "Avenir", "Medium", "Lato", "Medium" },
        { "Avenir", "Heavy", "Lato", "Heavy" },
        { "Avenir", "Black", "Lato", "Black" },
        { "Roboto", "Regular", "Roboto", "Regular" },
        { "Roboto", "<Regular>", "Roboto", "Regular" },
        { "Roboto", "Medium", "Roboto", "Medium" },
        { "Roboto", "Bold", "Roboto", "Bold" },
        { "Roboto", "Condensed", "Roboto Condensed", "Bold" },
        { "Avenir", "Regular", nullptr, nullptr },
        { "Roboto", "Light", nullptr, nullptr },
        { "avenir", "Book", nullptr, nullptr },
        { "Header", "Regular", nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        const juce::Font font (c.family, c.style, 15.0f);
        const auto face = getEmbeddedTypeface (font);
        // Never null: a font with no embedded face still gets the platform's face.
        ASSERT_NE (face, nullptr) << c.family << " " << c.style;

        if (c.faceName != nullptr)
        {
            EXPECT_EQ (face->getName(), juce::String (c.faceName)) << c.family << " " << c.style;
            EXPECT_EQ (face->getStyle(), juce::String (c.faceStyle)) << c.family << " " << c.style;
        }
        else
        {
            // Not embedded: whatever the platform makes of the font.
            const auto platformFace = juce::Font::getDefaultTypefaceForFont (font);
            EXPECT_NE (face->getName(), "Lato") << c.family << " " << c.style;
            EXPECT_EQ (face->getName(), platformFace->getName()) << c.family << " " << c.style;
            EXPECT_EQ (face->getStyle(), platformFace->getStyle()) << c.family << " " << c.style;
        }
    }
}

TEST_F (UpdaterStyle, GoldAndHeavyFont)
{
    // Compares the whole packed ARGB value, alpha included.
    EXPECT_EQ (goldColour.getARGB(), 0xffb29659u);

    const auto font = getHeavyFont (20.0f);
    EXPECT_EQ (font.getTypefaceName(), "Avenir");
    EXPECT_EQ (font.getTypefaceStyle(), "Heavy");
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    // Heights are clamped, so 0 gives 0.1 and 1e6 gives 10000.
    EXPECT_FLOAT_EQ (getHeavyFont (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (getHeavyFont (1.0e6f).getHeight(), 10000.0f);

    const auto face = getEmbeddedTypeface (font);
    // The heavy font resolves to the embedded Heavy face.
    EXPECT_EQ (face->getStyle(), "Heavy");
}
