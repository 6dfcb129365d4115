#include "video/kvideohost.h"

#include "core/system/kdebug.h"
#include "playback/kplayerview.h"

namespace kolvarin::video {

void DisablePlayerMenus(TKPlayerView& view)
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Disable video menu");
    view.DisableVideoMenu();
    Log(proc, "Disable audio menu");
    Log(proc, "Disable audio livestream menu");
    view.SetAudioMenu(false, false);
}

void EnablePlayerVideoMenu(TKPlayerView& view)
{
    Log("TKSystem.PrepareVideo", "Enable video menu");
    view.UpdateVideoMenu();
}

} // namespace kolvarin::video
