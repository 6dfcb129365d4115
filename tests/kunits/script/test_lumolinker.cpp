// Fix-up resolution.
#include <gtest/gtest.h>

#include "base/bytereader.h"
#include "script/lumolinker.h"

namespace kolvarin::script {
namespace {

// Reads the little-endian 32-bit value a fix-up wrote at position, as signed so negative
// displacements compare directly.
int32_t At(const std::vector<uint8_t>& code, uint32_t position)
{
    return static_cast<int32_t>(Le32(code.data() + position));
}

TEST(Linker, ResolvesEveryFixupKind)
{
    TCodeImage image;
    image.code.resize(120);
    auto name = [&image](const char* text) { return image.Name(text); };
    image.labels = {{name("Here"), 20}, {name("Data"), 40}};
    image.fixups = {{FixupKind::Rel32, name("Here"), 101, 0},       {FixupKind::Absolute, name("Data"), 0, 8},
                    {FixupKind::Relative, name("Data"), 4, 2},      {FixupKind::NativeAbsolute, name("second"), 8, 0},
                    {FixupKind::NativeRel32, name("first"), 12, 0}, {FixupKind::Engine, kEmptyName, 16, 0},
                    {FixupKind::Rel32, name("AV@1"), 24, 0}};
    const std::vector<TNativeEntry> natives = {{"first", "", 0x00010100}, {"second", "AV@1", 0x00010110}};
    const uint32_t base = 0x01000000;
    std::vector<TLumoError> errors;
    std::vector<uint8_t> code = ResolveFixups(image, natives, base, 0x01234567, errors);
    EXPECT_TRUE(errors.empty());
    // Rel32 measures from the end of the four-byte field: 20 - (101 + 4) = -85.
    EXPECT_EQ(At(code, 101), -85);
    // Absolute adds the image base and the addend to the label: 0x01000000 + 40 + 8.
    EXPECT_EQ(static_cast<uint32_t>(At(code, 0)), base + 48);
    // Relative measures from the field's start with no extra 4: 40 - 4 + 2 = 38.
    EXPECT_EQ(At(code, 4), 40 - 4 + 2);
    EXPECT_EQ(static_cast<uint32_t>(At(code, 8)), 0x00010110u);
    // A native call is relative to the field's address in the loaded image, so the base is
    // subtracted along with the 4-byte field.
    EXPECT_EQ(static_cast<uint32_t>(At(code, 12)), 0x00010100u - (12 + base) - 4);
    // Engine writes the value passed to ResolveFixups as its fourth argument, whatever the addend.
    EXPECT_EQ(static_cast<uint32_t>(At(code, 16)), 0x01234567u);
    // A native below the image, reached through its link name, wraps around.
    EXPECT_EQ(static_cast<uint32_t>(At(code, 24)), (0x00010110u - base) - 24 - 4);
}

TEST(Linker, UnresolvedFixupsKeepTheirPlaceholdersAndReportCodes)
{
    TCodeImage image;
    image.code = {0xE8, 0xAA, 0xBB, 0xCC, 0xDD, 0xE8, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0x90};
    image.fixups = {{FixupKind::Rel32, image.Name("missing"), 1, 0},
                    {FixupKind::NativeRel32, image.Name("nil"), 6, 0},
                    {FixupKind::ImportRel32, image.Name("ext"), 11, 0},
                    {FixupKind::Absolute, image.Name("beyond"), 14, 0}};
    std::vector<TLumoError> errors;
    // The only native, nil, has address 0, and no import table is passed.
    std::vector<uint8_t> code = ResolveFixups(image, {{"nil", "", 0}}, 0x01000000, 0, errors);
    // One error for each failing fix-up, in fix-up order: the missing label, the null native, the
    // import and the last absolute one.
    EXPECT_EQ(errors, (std::vector<TLumoError>{TLumoError::FixupError, TLumoError::NativeIsNull, TLumoError::FixupError,
                                               TLumoError::FixupError}));
    // Failed fix-ups leave their bytes untouched, including the AA BB CC DD placeholder.
    EXPECT_EQ(code, image.code);
}

TEST(Linker, TheFirstOfEqualNamesCountsHoweverTheNameWasMade)
{
    TCodeImage image;
    image.code.resize(16);
    // A label spelt out (as a cache file gives it) and one the compiler
    // numbered are one name; the first definition wins, and an empty name
    // is never a label.
    image.labels = {{kEmptyName, 2}, {image.Name("GL@7"), 4}, {image.names.Numbered(TNameSeries::Label, 7), 8}};
    image.fixups = {{FixupKind::Relative, image.names.Numbered(TNameSeries::Label, 7), 0, 0},
                    {FixupKind::Relative, image.Name("GL@7"), 4, 0},
                    {FixupKind::Relative, kEmptyName, 8, 0}};
    // Of two natives with one link name the first is taken.
    image.fixups.push_back({FixupKind::Absolute, image.names.Numbered(TNameSeries::Code, 3), 12, 0});
    const std::vector<TNativeEntry> natives = {{"a", "AV@3", 0x5000}, {"b", "AV@3", 0x6000}};
    std::vector<TLumoError> errors;
    std::vector<uint8_t> code = ResolveFixups(image, natives, 0x1000, 0, errors);
    EXPECT_EQ(errors, std::vector<TLumoError>{TLumoError::FixupError});
    // The numbered and the spelt GL@7 both resolve to the first definition at 4: 4 - 0 = 4 and 4 -
    // 4 = 0.
    EXPECT_EQ(At(code, 0), 4);
    EXPECT_EQ(At(code, 4), 0);
    EXPECT_EQ(At(code, 8), 0); // left as it was
    // Numbered(Code, 3) matches the link name AV@3 and takes the first native, a; an absolute
    // native target gets its address without the base added.
    EXPECT_EQ(static_cast<uint32_t>(At(code, 12)), 0x5000u);
}

TEST(Linker, AnImageWithoutFixupsIsCopied)
{
    TCodeImage image;
    image.code = {1, 2, 3, 4, 5};
    std::vector<TLumoError> errors;
    // With no fix-ups and no natives, the code comes back byte for byte and no errors are
    // reported.
    EXPECT_EQ(ResolveFixups(image, {}, 0x1000, 0, errors), image.code);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace kolvarin::script
