/*
 * Checks the hotkey table: its default entries, how a key press is matched against entries given
 * the keyboard focus and modifier bits, editing, the binary file format, and the names of keys,
 * modifiers and actions. The fixture points the table's OnAction callback at a list that records
 * every action run, and its KeyFocus callback at a focus value that each case sets before
 * pressing. Press clears that list, calls HandleKey and returns what ran, in order. Record and
 * Count build file bytes by hand: a little-endian 32-bit entry count followed by six-byte entries.
 */
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands/kcommandspec.h"
#include "core/settings/khotkeys.h"
#include "core/text/klanguage.h"
#include "temphome.h"

namespace kolvarin {
namespace {

// One six-byte entry as the file stores it: key low byte, key high byte, then shift, action,
// global and reserved. For key 0x1234 the first two bytes are 0x34, 0x12.
std::string Record(uint16_t key, uint8_t shift, uint8_t action, uint8_t global, uint8_t reserved = 0)
{
    return {char(key & 0xFF), char(key >> 8), char(shift), char(action), char(global), char(reserved)};
}

// The little-endian count that heads the file; Count(2) gives the bytes 02 00 00 00.
std::string Count(uint32_t n) { return {char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)}; }

class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both callbacks must be in place before any press, since HandleKey reports through
        // OnAction and asks KeyFocus where the keyboard is.
        keys.OnAction = [this](int action) { ran.push_back(action); };
        keys.KeyFocus = [this] { return focus; };
    }
    // Clearing first leaves only the actions of this one press, in the order they ran.
    std::vector<int> Press(uint16_t key, uint8_t shift)
    {
        ran.clear();
        keys.HandleKey(key, shift);
        return ran;
    }
    TKHotKeys keys;
    TKKeyFocus focus;
    std::vector<int> ran;
};

TEST_F(HotKeyTest, DefaultTable)
{
    // The default table holds exactly 30 entries, indexed 0 to 29.
    ASSERT_EQ(keys.Count(), 30);
    const THotKeyEntry first = keys.GetItem(0);
    EXPECT_EQ(first.Key, 0x59);
    EXPECT_EQ(first.Action, 2);
    const THotKeyEntry f4 = keys.GetItem(5);
    EXPECT_EQ(f4.Key, 0x73);
    EXPECT_EQ(f4.Shift, hkAlt);
    EXPECT_EQ(f4.Action, 50);
    const THotKeyEntry last = keys.GetItem(29);
    EXPECT_EQ(last.Key, 0x55);
    EXPECT_EQ(last.Shift, hkCtrl);
    EXPECT_EQ(last.Action, 53);
    int globals = 0;
    for (const THotKeyEntry& e : keys.Items())
        globals += e.Global;
    // Global is summed as a number, so the defaults' Global bytes add up to 6.
    EXPECT_EQ(globals, 6);
    // Indexes outside the table give an all-zero entry instead of failing: 30 is one past the
    // last, -1 is before the first.
    EXPECT_EQ(keys.GetItem(30).Key, 0);
    EXPECT_EQ(keys.GetItem(-1).Action, 0);
}

TEST_F(HotKeyTest, HandleKeyByFocusAndModifiers)
{
    // TKKeyFocus is filled by position; as the case texts use it, the first field marks a focused
    // playlist, the second the player window in front, the third a focused button and the fourth a
    // focused slider.
    const TKKeyFocus player{false, true}, elsewhere{false, false}, playlist{true, false};
    const TKKeyFocus button{false, true, true, false}, slider{false, true, false, true};
    struct Case {
        const char* what;
        TKKeyFocus focus;
        uint16_t key;
        uint8_t shift;
        std::vector<int> actions;
    } cases[] = {
        {"Ctrl+Shift+P is global", elsewhere, 0x50, hkShift | hkCtrl, {5}},
        {"plain X needs the player in front", elsewhere, 0x58, 0, {}},
        {"plain X with the player in front", player, 0x58, 0, {5}},
        {"Up raises the volume in the main window", player, 0x26, 0, {6}},
        {"Up stays with the focused playlist", playlist, 0x26, 0, {}},
        {"Delete and PageDown stay with the playlist", playlist, 0x2E, 0, {}},
        {"Ctrl+A stays with the playlist", playlist, 0x41, hkCtrl, {}},
        {"other keys work in the playlist", playlist, 0x58, 0, {5}},
        {"Space pauses in the main window", player, 0x20, 0, {4}},
        {"Space stays with a focused button", button, 0x20, 0, {}},
        {"Right stays with a focused slider", slider, 0x27, 0, {}},
        {"Down stays with a focused slider", slider, 0x28, 0, {}},
        {"PageUp stays with a focused slider", slider, 0x21, 0, {}},
        {"PageUp works in the main window", player, 0x21, 0, {13}},
        {"Ctrl+B works in the playlist", playlist, 0x42, hkCtrl, {2}},
        {"Alt+S works in the playlist", playlist, 0x53, hkAlt, {20}},
        {"Up raises the volume with a button focused", button, 0x26, 0, {6}},
        {"Space pauses with a slider focused", slider, 0x20, 0, {4}},
        {"Shift+Y is not Y", player, 0x59, hkShift, {}},
        {"Ctrl+Shift+Y is global action 51", elsewhere, 0x59, hkShift | hkCtrl, {51}},
        {"Alt+F4 closes", player, 0x73, hkAlt, {50}},
    };
    // Added before the cases run, so the PageUp rows test a user entry against the slider rule:
    // held back while a slider has focus, action 13 in the main window.
    keys.Add(0x21, 0, 13, 0); // PageUp, bound by the user
    for (const Case& c : cases) {
        focus = c.focus;
        // Each failure prints its case text, so one broken rule points to its row.
        EXPECT_EQ(Press(c.key, c.shift), c.actions) << c.what;
    }
}

TEST_F(HotKeyTest, EveryMatchRunsInOrderAndBadActionsDoNothing)
{
    // Player window in front, so entries that are not global can match.
    focus = {false, true};
    // A second entry for X: the default action 5 and this 17 both run, in table order.
    keys.Add(0x58, 0, 17, 0);
    EXPECT_EQ(Press(0x58, 0), (std::vector<int>{5, 17}));
    // The first number without a command: a later version's action is kept.
    const auto unknown = static_cast<uint8_t>(HotKeyActionCount());
    keys.Add(0x4B, 0, unknown, 1);
    // The action byte is compared whole, so 0x81 is not masked down to action 1.
    keys.Add(0x4B, 0, 0x81, 1); // not action 1: the byte counts whole
    // Action 0 runs nothing either, so none of the three K entries reaches OnAction.
    keys.Add(0x4B, 0, 0, 1);
    EXPECT_EQ(Press(0x4B, 0), std::vector<int>{});
    // Count() - 3 is the first of the three K entries, read back with its number intact.
    EXPECT_EQ(keys.GetItem(keys.Count() - 3).Action, unknown);
}

TEST_F(HotKeyTest, EditingTheTable)
{
    // SetItem replaces every field of entry 0 in place, Global included.
    keys.SetItem(0, 0x41, hkCtrl, 9, 1);
    EXPECT_EQ(keys.GetItem(0).Key, 0x41);
    EXPECT_EQ(keys.GetItem(0).Global, 1);
    keys.Delete(0);
    // Deleting index 99, past the end, changes nothing, so the count falls only by one, to 29, and
    // the old second entry (X, 0x58) moves to index 0.
    keys.Delete(99);
    EXPECT_EQ(keys.Count(), 29);
    EXPECT_EQ(keys.GetItem(0).Key, 0x58);
    // KeyExists takes only a key code: 0x73 is in the defaults, 0x74 is not.
    EXPECT_TRUE(keys.KeyExists(0x73));
    EXPECT_FALSE(keys.KeyExists(0x74));
}

TEST_F(HotKeyTest, FileRoundTripKeepsReservedBytes)
{
    ktest::TempDir dir;
    // Key 0x1234 and reserved byte 9 do not occur in the defaults, so reading them back shows the
    // load replaced the whole table and kept every byte.
    const auto file = dir.write("hotkeys.kkeys", Count(2) + Record(0x1234, 7, 60, 1, 9) + Record(0x20, 0, 4, 0));
    keys.LoadFromFile(file.string());
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys.GetItem(0).Key, 0x1234);
    EXPECT_EQ(keys.GetItem(0).Reserved, 9);
    const std::string saved = (dir.path() / "saved.kkeys").string();
    keys.SaveToFile(saved);
    // Saving writes back byte for byte the file that was loaded, the reserved byte included.
    EXPECT_EQ(ktest::readFile(saved), ktest::readFile(file));
}

TEST_F(HotKeyTest, FilesOfTheWrongLengthAreRefused)
{
    ktest::TempDir dir;
    // Each length disagrees with its count: nothing at all, two bytes (too short for a count),
    // count 2 with one entry, one entry plus a stray byte, and count 0xFFFFFFFF with one entry,
    // where the size that count implies must not be accepted.
    const std::string cases[] = {
        "",
        "\x01\x00",
        Count(2) + Record(1, 0, 1, 0),
        Count(1) + Record(1, 0, 1, 0) + "x",
        Count(0xFFFFFFFF) + Record(1, 0, 1, 0),
    };
    for (const std::string& bytes : cases) {
        const auto file = dir.write("bad.kkeys", bytes);
        EXPECT_THROW(keys.LoadFromFile(file.string()), std::runtime_error) << bytes.size();
        // A refused file leaves the table untouched, still the 30 defaults.
        EXPECT_EQ(keys.Count(), 30);
    }
    EXPECT_THROW(keys.LoadFromFile((dir.path() / "absent").string()), std::runtime_error);
    // Count 0 with no entries is a valid file and empties the table, so Alt+F4 then runs nothing.
    const auto empty = dir.write("empty.kkeys", Count(0));
    keys.LoadFromFile(empty.string());
    EXPECT_EQ(keys.Count(), 0);
    focus = {false, true};
    EXPECT_EQ(Press(0x73, hkAlt), std::vector<int>{});
}

TEST(HotKeyNames, KeysModifiersAndActions)
{
    // KeyName turns key codes into the table's texts: letters and digits as themselves, F1 to F24,
    // numpad keys, and layout names such as Pos1 for 0x24.
    EXPECT_EQ(KeyName(0x41), "A");
    EXPECT_EQ(KeyName(0x31), "1");
    EXPECT_EQ(KeyName(0x70), "F1");
    EXPECT_EQ(KeyName(0x87), "F24");
    EXPECT_EQ(KeyName(0x6E), "Numpfad ,");
    EXPECT_EQ(KeyName(0x65), "Numpad 5");
    EXPECT_EQ(KeyName(0xBA), "\xDC");
    EXPECT_EQ(KeyName(0x24), "Pos1");
    // The modifiers come out in the order Alt, Shift, Ctrl whatever their bits, each followed by "
    // + " so the text can lead a key name; 0 gives an empty text.
    EXPECT_EQ(ShiftStateText(hkShift | hkAlt | hkCtrl), "Alt + Shift + Ctrl + ");
    EXPECT_EQ(ShiftStateText(0), "");

    // ActionName reads the language texts, so a default language must be set first.
    SetDefaultLanguage(Language);
    EXPECT_EQ(TKHotKeys::ActionName(0), u"None");
    EXPECT_EQ(TKHotKeys::ActionName(3), u"Stop");
    EXPECT_EQ(TKHotKeys::ActionName(4), u"Pause");
    EXPECT_EQ(TKHotKeys::ActionName(18), u"Screenshot original");
    EXPECT_EQ(TKHotKeys::ActionName(47), u"Audio Livestream Record");
    EXPECT_EQ(TKHotKeys::ActionName(50), u"Close Kolvarin");
    EXPECT_EQ(TKHotKeys::ActionName(54), u"Change monitor output");
    // 56 is the last named action; 57 is past the end and gives an empty text.
    EXPECT_EQ(TKHotKeys::ActionName(55), u"Stop after current track") << "the first action after the design's";
    EXPECT_EQ(TKHotKeys::ActionName(56), u"Now playing window");
    EXPECT_EQ(TKHotKeys::ActionName(57), u"");
    // ActionFromName matches case for case; a name it does not know gives 0, the None action.
    EXPECT_EQ(TKHotKeys::ActionFromName(u"Toggle mute"), 17);
    EXPECT_EQ(TKHotKeys::ActionFromName(u"toggle mute"), 0);
    const auto names = TKHotKeys::GetActionNames();
    // 57 names, one for each action 0 to 56.
    ASSERT_EQ(names.size(), 57u);
    EXPECT_EQ(names[20], u"Playlist caption sort");
}

// Every design action is named by the ShortCuts text the design gives it: a
// few stand out of order there (stop, the screenshots, close).
TEST(HotKeyNames, EachDesignActionHasItsShortCutsText)
{
    // The index is the action number and the value is its ShortCuts text number. Most run one
    // ahead (action 0 is text 1), but stop (action 3, text 6), the screenshots (actions 18 and 19,
    // texts 47 and 48) and close (action 50, text 46) break that step.
    constexpr int kShortCutsText[] = {
        1,  2,  3,  6,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 47, 48, 19, 20, 21, 22, 23, 24, 25, 26,
        27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 46, 52, 53, 54, 55,
    };
    SetDefaultLanguage(Language);
    // Covers the 55 design actions 0 to 54; 55 and 56 are checked by name above.
    for (int action = 0; action < static_cast<int>(std::size(kShortCutsText)); ++action)
        EXPECT_EQ(TKHotKeys::ActionName(action), Language.Text(TLanguageSection::ShortCuts, kShortCutsText[action]))
            << "action " << action;
}

} // namespace
} // namespace kolvarin
