/*
 * Two logged steps of preparing a medium, both applied to the play system's menus through
 * ShowVideoMenus.
 */
#include "video/kvideohost.h"

#include "core/system/kdebug.h"
#include "playback/ksystem.h"

namespace kolvarin::video {

void DisablePlayerMenus(TKSystem& system)
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Disable video menu");
    Log(proc, "Disable audio menu");
    Log(proc, "Disable audio livestream menu");
    system.ShowVideoMenus({.Audio = false, .LiveStream = false, .Video = false});
}

void EnablePlayerVideoMenu(TKSystem& system)
{
    Log("TKSystem.PrepareVideo", "Enable video menu");
    // Starts from the current menus, so audio and live stream keep their state.
    TKMediumMenus menus = system.Properties().Menus.Value();
    menus.Video = true;
    system.ShowVideoMenus(menus);
}

} // namespace kolvarin::video
