/*
 * Wraps one libdvdnav machine behind lock_. The filter's commands and the reader's Next calls all
 * take that lock, so a command never lands between a still skip and the reads that use it up.
 * Every libdvdnav call goes through Nav, which runs it under crash recovery. A call that crashes
 * abandons the machine for good and marks the session broken; after that, commands return
 * E_UNEXPECTED or VFW_E_DVD_INVALIDDOMAIN, and Next reports one error. Next turns each libdvdnav
 * event into a Step for the reader and, through Track, into graph events and cached state (domain,
 * title set, title, chapter, time, buttons) that the queries read back. Open must come before any
 * command, and Close or the destructor releases the machine.
 */
#include "media/dvd/dvdsession.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <dvdnav/dvdnav.h>
}

#include "lazyload/recover.h"

namespace kolvarin::media {
namespace {

// Drops every libdvdnav log message.
void Quiet(void*, dvdnav_logger_level_t, const char*, va_list) {}
const dvdnav_logger_cb kQuietLogger{Quiet};

// Steps without a block, still or wait in a row after which the machine is
// taken to loop on a broken program chain.
constexpr int kMaxQuietSteps = 4096;

DVD_DOMAIN DomainOf(int navDomain)
{
    // Any libdvdnav domain not listed here reads as Stop.
    switch (navDomain) {
    case DVD_DOMAIN_FirstPlay: return media::DVD_DOMAIN_FirstPlay;
    case DVD_DOMAIN_VTSTitle: return media::DVD_DOMAIN_Title;
    case DVD_DOMAIN_VMGM: return media::DVD_DOMAIN_VideoManagerMenu;
    case DVD_DOMAIN_VTSMenu: return media::DVD_DOMAIN_VideoTitleSetMenu;
    default: return media::DVD_DOMAIN_Stop;
    }
}

// The time code as the platform's packed decimal record, laid out from the
// lowest bits: units and tens of hours, minutes, seconds and frames (the
// frame tens in two bits), then the frame-rate code (1: 25, 3: 30).
uint32_t BcdTimeCode(const DVD_HMSF_TIMECODE& t, bool pal)
{
    // For example, 1:23:45 frame 12 at 25 fps packs to 0x52452301. Hours past 99 lose their
    // hundreds, and the frame tens fit in two bits because frames stay below 30.
    return uint32_t(t.bHours % 10) | uint32_t(t.bHours / 10 % 10) << 4 | uint32_t(t.bMinutes % 10) << 8 |
           uint32_t(t.bMinutes / 10) << 12 | uint32_t(t.bSeconds % 10) << 16 | uint32_t(t.bSeconds / 10) << 20 |
           uint32_t(t.bFrames % 10) << 24 | uint32_t(t.bFrames / 10 & 3) << 28 | (pal ? 1u : 3u) << 30;
}

// Events that announce a state and come before the navigator reads on.
bool IsAnnouncement(int event)
{
    // When a still is skipped, libdvdnav may repeat these events before the next real step, and
    // Next passes over them.
    return event == DVDNAV_HIGHLIGHT || event == DVDNAV_SPU_CLUT_CHANGE || event == DVDNAV_SPU_STREAM_CHANGE ||
           event == DVDNAV_AUDIO_STREAM_CHANGE;
}

// The machines that broke, and their discs. A machine that broke stopped
// inside a call with its lock held and its state half changed: closing it
// would wait on that lock for ever. It is kept, reachable, for the life of
// the process, so that the leak checkers do not take it for lost.
class Abandoned {
public:
    static Abandoned& Machines()
    {
        // Created once and never destroyed, so it lives on through process exit.
        static auto* const machines = new Abandoned;
        return *machines;
    }
    void Add(dvdnav_t* nav, const DvdDiscId& disc)
    {
        MutexLock hold(lock_);
        navs_.push_back(nav);
        // Ids that are all zero are not recorded, so Broke never refuses a disc that has no
        // digest.
        if (disc != DvdDiscId{})
            discs_.push_back(disc);
    }
    bool Broke(const DvdDiscId& disc)
    {
        MutexLock hold(lock_);
        return std::find(discs_.begin(), discs_.end(), disc) != discs_.end();
    }

private:
    // Guards both lists; taken alone.
    Mutex lock_;
    std::vector<dvdnav_t*> navs_ GUARDED_BY(lock_);
    std::vector<DvdDiscId> discs_ GUARDED_BY(lock_);
};

} // namespace

// type_identity_t makes R and P come only from the function, so arguments such as 1 or int64_t(0)
// convert to its parameter types. Callers hold lock_. The failure value is returned when there is
// no machine, or when the call crashed. After a crash, the machine goes to Abandoned, domain and
// buttons reset, and broken_ makes the next Next report the break.
template <class R, class... P>
R DvdSession::Nav(std::type_identity_t<R> failure, R (*function)(dvdnav_t*, P...), std::type_identity_t<P>... args)
{
    R result = failure;
    if (nav_ && !lazyload::CallRecovering(&result, function, nav_, args...)) {
        Abandoned::Machines().Add(std::exchange(nav_, nullptr), disc_);
        broken_ = true;
        domain_ = DVD_DOMAIN_Stop;
        lastButtons_ = lastButton_ = 0;
    }
    return result;
}

// Reports the break only once; later calls, and calls after a plain Close, just return Error.
DvdSession::Step DvdSession::WithoutMachine(Reading* reading)
{
    if (std::exchange(broken_, false))
        reading->events.push_back({EC_DVD_ERROR, DVD_ERROR_Unexpected, 0});
    return Step::Error;
}

DvdSession::~DvdSession() { Close(); }

bool DvdSession::Open(const std::string& root, const DvdDiscId& disc)
{
    // Close takes lock_ itself, so it runs before this function takes the lock. hmsfEvents_ is not
    // reset below, so the time-code option holds across discs.
    Close();
    MutexLock lock(lock_);
    dvdnav_t* nav = nullptr;
    dvdnav_status_t opened = DVDNAV_STATUS_ERR;
    if (root.empty() || Abandoned::Machines().Broke(disc) ||
        !lazyload::CallRecovering(&opened, dvdnav_open2, &nav, nullptr, &kQuietLogger, root.c_str()) ||
        opened != DVDNAV_STATUS_OK)
        return false;
    nav_ = nav;
    disc_ = disc;
    Nav(DVDNAV_STATUS_ERR, dvdnav_set_readahead_flag, 1);
    Nav(DVDNAV_STATUS_ERR, dvdnav_set_PGC_positioning_flag, 1);
    domain_ = DVD_DOMAIN_Stop;
    titleSet_ = title_ = chapter_ = 0;
    titleLength_ = time_ = 0;
    // No second has been reported yet, so the first navigation packet in a title sends a time
    // event.
    reportedSecond_ = UINT32_MAX;
    audio_ = subpicture_ = 0;
    subpicturesShown_ = false;
    lastButtons_ = lastButton_ = 0;
    quietSteps_ = 0;
    still_ = skipStill_ = userJump_ = false;
    return true;
}

void DvdSession::Close()
{
    MutexLock lock(lock_);
    // Does nothing when there is no machine, and a crash in close still hands the machine to
    // Abandoned. broken_ is then cleared so that the next disc does not report the old break.
    Nav(DVDNAV_STATUS_ERR, dvdnav_close);
    nav_ = nullptr;
    broken_ = false;
    domain_ = DVD_DOMAIN_Stop;
}

bool DvdSession::IsOpen() const
{
    MutexLock lock(lock_);
    return nav_ != nullptr;
}

// Advances the machine one event into buffer, tracks that event, and tells the reader what to do
// with it.
DvdSession::Step DvdSession::Next(uint8_t* buffer, Reading* reading)
{
    MutexLock lock(lock_);
    if (!nav_)
        return WithoutMachine(reading);
    // libdvdnav keeps a still skip until it next reaches the end of a cell;
    // a jump before then would take it along and skip the still of the place
    // jumped to. So the skip and the reads that spend it share one lock.
    const bool skipping = std::exchange(skipStill_, false);
    if (skipping)
        Nav(DVDNAV_STATUS_ERR, dvdnav_still_skip);
    int32_t event = 0, length = 0;
    // While skipping, announcements are tracked and passed over, so the step returned is the first
    // real one after the skip.
    do {
        // A read failure with the machine still alive becomes a read warning; a crash in the read
        // goes through WithoutMachine instead.
        if (Nav(DVDNAV_STATUS_ERR, dvdnav_get_next_block, buffer, &event, &length) != DVDNAV_STATUS_OK) {
            if (!nav_)
                return WithoutMachine(reading);
            reading->events.push_back({EC_DVD_WARNING, DVD_WARNING_Read, 0});
            return Step::Error;
        }
        Track(event, buffer, reading);
    } while (skipping && IsAnnouncement(event));
    // Track's own libdvdnav calls can also break the machine.
    if (!nav_)
        return WithoutMachine(reading);
    switch (event) {
    case DVDNAV_BLOCK_OK:
        quietSteps_ = 0;
        reading->data = buffer;
        return Step::Block;
    case DVDNAV_NAV_PACKET: {
        quietSteps_ = 0;
        const pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
        if (!pci)
            return WithoutMachine(reading);
        // The presentation times where the VOBU starts and ends, in 90 kHz ticks.
        reading->vobuStart = pci->pci_gi.vobu_s_ptm;
        reading->vobuEnd = pci->pci_gi.vobu_e_ptm;
        return Step::VobuStart;
    }
    case DVDNAV_STILL_FRAME:
        quietSteps_ = 0;
        // still_ lets SkipStill know that a still is standing.
        still_ = true;
        reading->stillSeconds = reinterpret_cast<const dvdnav_still_event_t*>(buffer)->length;
        return Step::Still;
    case DVDNAV_WAIT: quietSteps_ = 0; return Step::Wait;
    // A hop and a stop do not reset the quiet count.
    case DVDNAV_HOP_CHANNEL: return Step::Jump;
    case DVDNAV_STOP: return Step::Stop;
    default:
        // On the 4097th event in a row of the other kinds, reading gives up with an error instead
        // of spinning.
        if (++quietSteps_ > kMaxQuietSteps) {
            reading->events.push_back({EC_DVD_ERROR, DVD_ERROR_Unexpected, 0});
            return Step::Error;
        }
        return Step::Nothing;
    }
}

void DvdSession::Track(int event, const uint8_t* buffer, Reading* reading)
{
    switch (event) {
    case DVDNAV_VTS_CHANGE: {
        const auto* e = reinterpret_cast<const dvdnav_vts_change_event_t*>(buffer);
        domain_ = DomainOf(e->new_domain);
        // A title set number of 0 marks the video manager, and the last title set is kept.
        if (e->new_vtsN > 0)
            titleSet_ = static_cast<uint32_t>(e->new_vtsN);
        reading->events.push_back({EC_DVD_DOMAIN_CHANGE, domain_, 0});
        break;
    }
    case DVDNAV_CELL_CHANGE: TrackLocation(reading); break;
    case DVDNAV_NAV_PACKET:
        TrackButtons(reading);
        TrackTime(reading);
        break;
    case DVDNAV_HIGHLIGHT: TrackButtons(reading); break;
    case DVDNAV_SPU_CLUT_CHANGE: {
        std::array<uint32_t, 16> palette;
        // The colour-table event's buffer holds 16 32-bit entries.
        std::memcpy(palette.data(), buffer, sizeof palette);
        reading->palette = palette;
        break;
    }
    case DVDNAV_STILL_FRAME: {
        const int seconds = reinterpret_cast<const dvdnav_still_event_t*>(buffer)->length;
        // The first parameter is 1 when no buttons are on screen. A still length of 255, the
        // infinite still, is sent as -1.
        reading->events.push_back({EC_DVD_STILL_ON, lastButtons_ == 0 ? 1 : 0, seconds == 255 ? -1 : seconds});
        break;
    }
    case DVDNAV_STOP:
        domain_ = DVD_DOMAIN_Stop;
        reading->events.push_back({EC_DVD_DOMAIN_CHANGE, domain_, 0});
        reading->events.push_back({EC_DVD_PLAYBACK_STOPPED, 0, 0});
        break;
    default: break;
    }
}

void DvdSession::TrackButtons(Reading* reading)
{
    const pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    if (!pci)
        return;
    // Buttons count only when the highlight status bits are set, and the count comes from six
    // bits.
    const uint32_t available = (pci->hli.hl_gi.hli_ss & 3) ? pci->hli.hl_gi.btn_ns & 0x3F : 0;
    int32_t button = 0;
    uint32_t current = 0;
    if (available && Nav(DVDNAV_STATUS_ERR, dvdnav_get_current_highlight, &button) == DVDNAV_STATUS_OK && button > 0)
        current = static_cast<uint32_t>(button);
    // An event goes out only on a change, so the repeated navigation packets of one menu stay
    // quiet.
    if (available == lastButtons_ && current == lastButton_)
        return;
    lastButtons_ = available;
    lastButton_ = current;
    reading->events.push_back({EC_DVD_BUTTON_CHANGE, available, current});
}

void DvdSession::TrackLocation(Reading* reading)
{
    int32_t title = 0, part = 0;
    if (domain_ != DVD_DOMAIN_Title ||
        Nav(DVDNAV_STATUS_ERR, dvdnav_current_title_info, &title, &part) != DVDNAV_STATUS_OK || title <= 0)
        return;
    // Only titles are tracked. A new title resets the length and the reported second, and it
    // always gives a chapter event, even with the same part number: title 1 part 3 followed by
    // title 2 part 3 still sends CHAPTER_START 3.
    const bool newTitle = static_cast<uint32_t>(title) != title_;
    if (newTitle) {
        title_ = static_cast<uint32_t>(title);
        uint64_t* times = nullptr;
        titleLength_ = 0;
        // libdvdnav allocates the chapter times and the caller frees them. If the call fails,
        // titleLength_ stays 0 and PlayAtTime skips its range check.
        Nav(0u, dvdnav_describe_title_chapters, title, &times, &titleLength_);
        std::free(times);
        reportedSecond_ = UINT32_MAX;
        reading->events.push_back({EC_DVD_TITLE_CHANGE, title, 0});
    }
    if (newTitle || static_cast<uint32_t>(part) != chapter_) {
        chapter_ = static_cast<uint32_t>(part);
        reading->events.push_back({EC_DVD_CHAPTER_START, part, 0});
    }
}

void DvdSession::TrackTime(Reading* reading)
{
    // Updated in every domain, since Location reads it; the events below are sent only in a title.
    time_ = static_cast<uint64_t>(Nav(int64_t(0), dvdnav_get_current_time));
    if (domain_ != DVD_DOMAIN_Title)
        return;
    const uint32_t second = static_cast<uint32_t>(time_ / 90000);
    // One event per whole second: a time of 180,000 ticks is second 2, and nothing more is sent
    // until 270,000.
    if (second == reportedSecond_)
        return;
    reportedSecond_ = second;
    const DVD_PLAYBACK_LOCATION2 where = LocationLocked();
    const uint32_t bcd = BcdTimeCode(where.TimeCode, where.TimeCodeFlags == DVD_TC_FLAG_25fps);
    // In HMSF mode the plain time code goes first and the packed decimal form second; otherwise
    // only the packed decimal form is sent.
    if (hmsfEvents_)
        reading->events.push_back({EC_DVD_CURRENT_HMSF_TIME, PackTimeCode(where.TimeCode), bcd});
    else
        reading->events.push_back({EC_DVD_CURRENT_TIME, bcd, 0});
}

// Records the request only; the next Next performs the skip under the lock.
void DvdSession::SkipStill()
{
    MutexLock lock(lock_);
    // A command that moved playback has left the still already.
    skipStill_ = std::exchange(still_, false);
}

void DvdSession::SkipWait()
{
    MutexLock lock(lock_);
    Nav(DVDNAV_STATUS_ERR, dvdnav_wait_skip);
}

// Reads and clears the flag that Jumped sets; UserJumpPending reads it without clearing.
bool DvdSession::TakeUserJump()
{
    MutexLock lock(lock_);
    return std::exchange(userJump_, false);
}

bool DvdSession::UserJumpPending() const
{
    MutexLock lock(lock_);
    return userJump_;
}

// Runs under lock_, after the command's Nav call.
HRESULT DvdSession::Command(bool ok)
{
    if (!nav_) // the machine broke in the command
        return E_UNEXPECTED;
    if (!ok)
        return domain_ == DVD_DOMAIN_Stop ? VFW_E_DVD_INVALIDDOMAIN : VFW_E_DVD_OPERATION_INHIBITED;
    Jumped();
    return S_OK;
}

void DvdSession::Jumped()
{
    // Some jumps leave the old place's still standing, to be reported again
    // at the new place; the still skip would outlive the jump and skip the
    // new place's still. Activating no button ends the still and runs nothing.
    Nav(DVDNAV_STATUS_ERR, dvdnav_button_activate_cmd, 0, nullptr);
    still_ = skipStill_ = false;
    // Left for the reader to take with TakeUserJump.
    userJump_ = true;
}

HRESULT DvdSession::PlayTitle(uint32_t title)
{
    MutexLock lock(lock_);
    // Only a machine is required; the domain is left for libdvdnav to judge.
    return nav_ ? Command(Nav(DVDNAV_STATUS_ERR, dvdnav_title_play, static_cast<int32_t>(title)) == DVDNAV_STATUS_OK)
                : VFW_E_DVD_INVALIDDOMAIN;
}

HRESULT DvdSession::PlayChapterInTitle(uint32_t title, uint32_t chapter)
{
    MutexLock lock(lock_);
    return nav_ ? Command(Nav(DVDNAV_STATUS_ERR, dvdnav_part_play, static_cast<int32_t>(title),
                              static_cast<int32_t>(chapter)) == DVDNAV_STATUS_OK)
                : VFW_E_DVD_INVALIDDOMAIN;
}

HRESULT DvdSession::PlayAtTime(const DVD_HMSF_TIMECODE& time)
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ != DVD_DOMAIN_Title)
        return VFW_E_DVD_INVALIDDOMAIN;
    // Frames are ignored. For example, 0:01:30 is 90 * 90000 = 8,100,000 ticks.
    const uint64_t ticks = ((time.bHours * 60ull + time.bMinutes) * 60 + time.bSeconds) * 90000;
    // Checked only when the length is known; a time at or past the end is refused.
    if (titleLength_ && ticks >= titleLength_)
        return E_INVALIDARG;
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_time_search, ticks) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::PlayPrevChapter()
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ != DVD_DOMAIN_Title)
        return VFW_E_DVD_INVALIDDOMAIN;
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_prev_pg_search) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::PlayNextChapter()
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ != DVD_DOMAIN_Title)
        return VFW_E_DVD_INVALIDDOMAIN;
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_next_pg_search) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::ShowMenu(DVD_MENU_ID menu)
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ == DVD_DOMAIN_Stop)
        return VFW_E_DVD_INVALIDDOMAIN;
    // Only the ids 2 through 7 pass, and their numbers go to libdvdnav unchanged.
    if (menu < DVD_MENU_Title || menu > DVD_MENU_Chapter)
        return E_INVALIDARG;
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_menu_call, static_cast<DVDMenuID_t>(menu)) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::Resume()
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ == DVD_DOMAIN_Title || domain_ == DVD_DOMAIN_Stop)
        return VFW_E_DVD_INVALIDDOMAIN;
    // Resume is the menu call with libdvdnav's Escape id, allowed only in a menu or in first play.
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_menu_call, DVD_MENU_Escape) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::ReturnFromSubmenu()
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ == DVD_DOMAIN_Title || domain_ == DVD_DOMAIN_Stop)
        return VFW_E_DVD_INVALIDDOMAIN;
    return Command(Nav(DVDNAV_STATUS_ERR, dvdnav_go_up) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::SelectRelativeButton(DVD_RELATIVE_BUTTON direction)
{
    MutexLock lock(lock_);
    // Button commands rely on the tracked count; 0 means no menu buttons are known.
    if (!nav_ || lastButtons_ == 0)
        return VFW_E_DVD_NO_BUTTON;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    dvdnav_status_t (*select)(dvdnav_t*, pci_t*) = nullptr;
    switch (direction) {
    case DVD_Relative_Upper: select = dvdnav_upper_button_select; break;
    case DVD_Relative_Lower: select = dvdnav_lower_button_select; break;
    case DVD_Relative_Left: select = dvdnav_left_button_select; break;
    case DVD_Relative_Right: select = dvdnav_right_button_select; break;
    default: return E_INVALIDARG;
    }
    return Selected(Nav(DVDNAV_STATUS_ERR, select, pci) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::SelectButton(uint32_t button)
{
    MutexLock lock(lock_);
    // Buttons run from 1 to the tracked count; with 4 buttons, 0 and 5 are refused.
    if (!nav_ || button == 0 || button > lastButtons_)
        return VFW_E_DVD_NO_BUTTON;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    return Selected(Nav(DVDNAV_STATUS_ERR, dvdnav_button_select, pci, static_cast<int32_t>(button)) ==
                    DVDNAV_STATUS_OK);
}

// lastButton_ is updated here, so the next TrackButtons sees no change and does not repeat the
// EC_DVD_BUTTON_CHANGE that the filter sends.
HRESULT DvdSession::Selected(bool ok)
{
    if (!nav_) // the machine broke: a selection may run the button's command
        return E_UNEXPECTED;
    if (!ok)
        return VFW_E_DVD_NO_BUTTON;
    int32_t button = 0;
    if (Nav(DVDNAV_STATUS_ERR, dvdnav_get_current_highlight, &button) == DVDNAV_STATUS_OK && button > 0)
        lastButton_ = static_cast<uint32_t>(button);
    return S_OK;
}

// An activation that succeeds runs the button's command, which counts as a jump.
HRESULT DvdSession::Activated(bool ok)
{
    if (!nav_) // the machine broke in the button's command
        return E_UNEXPECTED;
    if (!ok)
        return VFW_E_DVD_NO_BUTTON;
    Jumped();
    return S_OK;
}

HRESULT DvdSession::ActivateButton()
{
    MutexLock lock(lock_);
    if (!nav_ || lastButtons_ == 0)
        return VFW_E_DVD_NO_BUTTON;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    return Activated(Nav(DVDNAV_STATUS_ERR, dvdnav_button_activate, pci) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::SelectAtPosition(POINT point)
{
    MutexLock lock(lock_);
    if (!nav_ || lastButtons_ == 0)
        return VFW_E_DVD_NO_BUTTON;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    return Selected(Nav(DVDNAV_STATUS_ERR, dvdnav_mouse_select, pci, point.x, point.y) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::ActivateAtPosition(POINT point)
{
    MutexLock lock(lock_);
    if (!nav_ || lastButtons_ == 0)
        return VFW_E_DVD_NO_BUTTON;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    return Activated(Nav(DVDNAV_STATUS_ERR, dvdnav_mouse_activate, pci, point.x, point.y) == DVDNAV_STATUS_OK);
}

HRESULT DvdSession::SelectAngle(uint32_t angle)
{
    MutexLock lock(lock_);
    if (!nav_ || domain_ != DVD_DOMAIN_Title)
        return VFW_E_DVD_INVALIDDOMAIN;
    const dvdnav_status_t changed = Nav(DVDNAV_STATUS_ERR, dvdnav_angle_change, static_cast<int32_t>(angle));
    // The angle call may have broken the machine as well.
    if (!nav_)
        return E_UNEXPECTED;
    return changed == DVDNAV_STATUS_OK ? S_OK : E_INVALIDARG;
}

void DvdSession::SetTimeCodeEvents(bool hmsf)
{
    MutexLock lock(lock_);
    hmsfEvents_ = hmsf;
}

void DvdSession::SelectAudio(uint32_t stream)
{
    MutexLock lock(lock_);
    audio_ = stream;
}

void DvdSession::SelectSubpicture(uint32_t stream)
{
    MutexLock lock(lock_);
    subpicture_ = stream;
}

void DvdSession::ShowSubpictures(bool show)
{
    MutexLock lock(lock_);
    subpicturesShown_ = show;
}

uint32_t DvdSession::SelectedAudio() const
{
    MutexLock lock(lock_);
    return audio_;
}

uint32_t DvdSession::SelectedSubpicture() const
{
    MutexLock lock(lock_);
    return subpicture_;
}

bool DvdSession::SubpicturesShown() const
{
    MutexLock lock(lock_);
    return subpicturesShown_;
}

// Maps the chosen logical stream to the physical one, or returns -1 for none.
int DvdSession::AudioToPlay()
{
    MutexLock lock(lock_);
    if (!nav_)
        return -1;
    if (domain_ != DVD_DOMAIN_Title)
        return 0; // menus have at most one audio stream
    const int physical = Nav(int8_t(-1), dvdnav_get_audio_logical_stream, static_cast<uint8_t>(audio_));
    if (physical >= 0)
        return physical;
    // For example, if the chosen stream 3 has no mapping and stream 0 maps to physical 1, the
    // answer is 1.
    for (uint8_t i = 0; i < 8; ++i) // the chosen stream is not in this chain: its first one
        if (const int p = Nav(int8_t(-1), dvdnav_get_audio_logical_stream, i); p >= 0)
            return p;
    return -1;
}

// Returns the physical subpicture stream to decode, or -1 for none.
int DvdSession::SubpictureToPlay()
{
    MutexLock lock(lock_);
    if (!nav_)
        return -1;
    // In menus the active stream always plays, at least stream 0, even with subpictures hidden.
    if (domain_ != DVD_DOMAIN_Title) // a menu's buttons are drawn by its subpicture
        return std::max<int>(0, Nav(int8_t(-1), dvdnav_get_active_spu_stream));
    if (!subpicturesShown_)
        return -1;
    return Nav(int8_t(-1), dvdnav_get_spu_logical_stream, static_cast<uint8_t>(subpicture_));
}

// Out of range or with no machine the answer is false. Outside a title only stream 0 counts.
bool DvdSession::AudioEnabled(uint32_t stream)
{
    MutexLock lock(lock_);
    if (!nav_ || stream > 7)
        return false;
    if (domain_ != DVD_DOMAIN_Title)
        return stream == 0;
    return Nav(int8_t(-1), dvdnav_get_audio_logical_stream, static_cast<uint8_t>(stream)) >= 0;
}

bool DvdSession::SubpictureEnabled(uint32_t stream)
{
    MutexLock lock(lock_);
    if (!nav_ || stream > 31 || domain_ != DVD_DOMAIN_Title)
        return false;
    return Nav(int8_t(-1), dvdnav_get_spu_logical_stream, static_cast<uint8_t>(stream)) >= 0;
}

DVD_DOMAIN DvdSession::Domain() const
{
    MutexLock lock(lock_);
    return domain_;
}

DVD_PLAYBACK_LOCATION2 DvdSession::Location()
{
    MutexLock lock(lock_);
    return LocationLocked();
}

// Callers hold lock_. Without a DSI, or with a rate code other than 3 in the frame field's top
// bits, the rate counts as 25. For example, 45,000 ticks at 25 fps is 0 s and 12 frames.
DVD_PLAYBACK_LOCATION2 DvdSession::LocationLocked()
{
    DVD_PLAYBACK_LOCATION2 where;
    where.TitleNum = title_;
    where.ChapterNum = chapter_;
    const uint64_t seconds = time_ / 90000;
    where.TimeCode.bHours = static_cast<uint8_t>(std::min<uint64_t>(seconds / 3600, 255));
    where.TimeCode.bMinutes = static_cast<uint8_t>(seconds / 60 % 60);
    where.TimeCode.bSeconds = static_cast<uint8_t>(seconds % 60);
    const dsi_t* dsi = Nav<dsi_t*>(nullptr, dvdnav_get_current_nav_dsi);
    const bool pal = !dsi || dsi->dsi_gi.c_eltm.frame_u >> 6 != 3;
    where.TimeCode.bFrames = static_cast<uint8_t>(time_ % 90000 * (pal ? 25 : 30) / 90000);
    where.TimeCodeFlags = pal ? DVD_TC_FLAG_25fps : DVD_TC_FLAG_30fps;
    return where;
}

uint32_t DvdSession::CurrentTitleSet() const
{
    MutexLock lock(lock_);
    return titleSet_;
}

uint64_t DvdSession::TitleLength() const
{
    MutexLock lock(lock_);
    return domain_ == DVD_DOMAIN_Title ? titleLength_ : 0;
}

void DvdSession::Buttons(uint32_t* available, uint32_t* current) const
{
    MutexLock lock(lock_);
    *available = lastButtons_;
    *current = lastButton_;
}

// With no selected button the result is the empty highlight, right below left. Otherwise the area
// and colours come from the current navigation packet for the selected button, using mode 0, the
// selected state.
DvdHighlight DvdSession::Highlight()
{
    MutexLock lock(lock_);
    DvdHighlight h;
    dvdnav_highlight_area_t area{};
    if (lastButtons_ == 0 || lastButton_ == 0)
        return h;
    pci_t* pci = Nav<pci_t*>(nullptr, dvdnav_get_current_nav_pci);
    if (!pci || dvdnav_get_highlight_area(pci, static_cast<int32_t>(lastButton_), 0, &area) != DVDNAV_STATUS_OK)
        return h;
    h.left = static_cast<int32_t>(area.sx);
    h.top = static_cast<int32_t>(area.sy);
    h.right = static_cast<int32_t>(area.ex);
    h.bottom = static_cast<int32_t>(area.ey);
    h.colours = area.palette;
    return h;
}

void DvdSession::Angles(uint32_t* available, uint32_t* current)
{
    MutexLock lock(lock_);
    // Outside a title, or when libdvdnav gives nothing, the answer is 1 of 1; results are clamped
    // to at least 1.
    int32_t now = 1, count = 1;
    if (domain_ == DVD_DOMAIN_Title)
        Nav(DVDNAV_STATUS_ERR, dvdnav_get_angle_info, &now, &count);
    *available = static_cast<uint32_t>(std::max(count, 1));
    *current = static_cast<uint32_t>(std::max(now, 1));
}

} // namespace kolvarin::media
