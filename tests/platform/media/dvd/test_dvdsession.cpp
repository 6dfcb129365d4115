// A disc's own navigation command that breaks one of libdvdnav's assertions
// (a title's chain that jumps to a title, which only the menus may): the
// program goes on, the disc is no longer open and the break is reported
// once, whether the machine met the command while reading or in a command;
// the disc, wherever it lies, is not opened again.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvd_fixture.h"
#include "media/core/graphif.h"
#include "media/dvd/dvddisc.h"
#include "media/dvd/dvdsession.h"
#include "media_fixtures.h"

using namespace kolvarin::media;
namespace fx = ktest::media;
using Step = DvdSession::Step;

namespace {

bool Open(DvdSession& session, const std::filesystem::path& folder)
{
    const std::string root = DvdRootOf(folder.string());
    DvdDisc disc;
    return ReadDvdDisc(root, &disc).status == DvdDiscStatus::Ok && session.Open(root, disc.id);
}

// Reads until the step wanted, an error or a stop; passes stills and waits
// on the way.
Step ReadUntil(DvdSession& session, Step wanted, std::vector<DvdEvent>* events)
{
    uint8_t buffer[2048];
    for (int i = 0; i < 100000; ++i) {
        DvdSession::Reading reading;
        const Step step = session.Next(buffer, &reading);
        events->insert(events->end(), reading.events.begin(), reading.events.end());
        if (step == wanted || step == Step::Error || step == Step::Stop)
            return step;
        if (step == Step::Still)
            session.SkipStill();
        else if (step == Step::Wait)
            session.SkipWait();
    }
    return Step::Nothing;
}

long Errors(const std::vector<DvdEvent>& events)
{
    return std::count_if(events.begin(), events.end(),
                         [](const DvdEvent& e) { return e.code == EC_DVD_ERROR && e.param1 == DVD_ERROR_Unexpected; });
}

TEST(DvdSession, ANavigationCommandThatBreaksTheMachineEndsTheDiscAndIsReportedOnce)
{
    // Title 2 is reached by the menu's second button, whose jump runs the
    // title's pre command in the button's activation; a title played by
    // the user does not run a jump of its pre command. A link to nowhere
    // leaves the machine to read through a null table (a fault, not an
    // assertion); a chain that starts itself over holds it in a loop until
    // the call's time runs out.
    const struct {
        const char* name;
        fx::DvdCommandAt at;
        std::string command;
        HRESULT activated;
    } cases[] = {
        {"breaks-in-a-command", fx::DvdCommandAt::Title2Pre, fx::DvdJumpToTitle(1), E_UNEXPECTED},
        {"breaks-while-reading", fx::DvdCommandAt::Title2Post, fx::DvdJumpToTitle(1), S_OK},
        {"faults-while-reading", fx::DvdCommandAt::EmptyTitle2Pre, fx::DvdLinkNowhere(), S_OK},
        {"loops-in-a-command", fx::DvdCommandAt::Title2Pre, fx::DvdRestartChain(), E_UNEXPECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef KOLVARIN_THREAD_SANITIZER
        // ThreadSanitizer holds a signal back until the thread calls into
        // the C library, which a loop inside the navigation library never
        // does: there the time limit cannot interrupt it.
        if (c.command == fx::DvdRestartChain())
            continue;
#endif
        const auto disc = fx::DvdCopy(c.name);
        fx::PatchDvdCommand(disc, c.at, c.command);
        DvdSession session;
        ASSERT_TRUE(Open(session, disc));
        std::vector<DvdEvent> events;
        ASSERT_EQ(ReadUntil(session, Step::Still, &events), Step::Still) << "the menu";
        ASSERT_EQ(session.SelectButton(2), S_OK);
        EXPECT_EQ(session.ActivateButton(), c.activated);
        EXPECT_EQ(ReadUntil(session, Step::Stop, &events), Step::Error);
        EXPECT_EQ(Errors(events), 1);
        EXPECT_FALSE(session.IsOpen());
        EXPECT_EQ(session.Domain(), DVD_DOMAIN_Stop);
        EXPECT_EQ(session.PlayTitle(1), VFW_E_DVD_INVALIDDOMAIN);
        EXPECT_EQ(session.ActivateButton(), VFW_E_DVD_NO_BUTTON);
        events.clear();
        EXPECT_EQ(ReadUntil(session, Step::Stop, &events), Step::Error);
        EXPECT_EQ(Errors(events), 0) << "reported once";

        // The same session refuses the disc and its copy, and plays a sound disc.
        EXPECT_FALSE(Open(session, disc));
        const auto copy = fx::MediaFolder() / (std::string(c.name) + "-copy");
        std::filesystem::remove_all(copy);
        std::filesystem::copy(disc, copy, std::filesystem::copy_options::recursive);
        EXPECT_FALSE(Open(session, copy));
        ASSERT_TRUE(Open(session, fx::DvdFixture()));
        ASSERT_EQ(ReadUntil(session, Step::Still, &events), Step::Still);
        EXPECT_EQ(session.PlayTitle(2), S_OK);
        EXPECT_EQ(ReadUntil(session, Step::Block, &events), Step::Block);
        EXPECT_EQ(session.Domain(), DVD_DOMAIN_Title);
    }
}

} // namespace
