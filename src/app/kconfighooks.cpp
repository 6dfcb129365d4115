/*
 * Fills the configuration dialog's hook table with closures over the windows, and connects one
 * handler to the configuration-applied event. The closures capture forms by reference, so the
 * TKForms object must stay alive while the dialog can call them. The Apply handler sends each
 * applied area to the analyzer, the scrobbler, the media-key grab or the play system. It tests the
 * matching global each time, since any of them may be absent.
 */
#include "kconfighooks.h"

#include "core/system/kglobals.h"
#include "dialogs/configform.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "kapp.h"
#include "keyhook/keyhook.h"
#include "kforms.h"
#include "playback/ksystem.h"
#include "scrobble/kscrobbler.h"
#include "skin/windowevents.h"
#include "video/graphbuilder.h"
#include "video/kdirectshowside.h"

namespace kolvarin {

void InstallConfigHooks(TfrmConfig& form, TKForms& forms)
{
    TKConfigHooks& hooks = form.Hooks;
    hooks.GraphTypes = [] {
        std::vector<TKGraphType> types;
        // Without a video side the list stays empty instead of failing.
        if (!video::VideoSide)
            return types;
        video::TKGraphBuilder& builder = video::VideoSide->GraphBuilder();
        // The graph scripts are refreshed before each read, so the list matches the scripts as
        // they are when the dialog asks.
        builder.RefreshFilterGraphTypes();
        for (const video::TGraphScriptInfo& script : builder.Scripts()) {
            TKGraphType& type = types.emplace_back();
            type.Script = script.Name;
            for (const video::TFilterGraphScriptType& fileType : script.FileTypes)
                type.FileTypes.emplace_back(fileType.Ext, fileType.Name);
        }
        return types;
    };
    hooks.ApplySkin = [&forms](const std::string& name) {
        const std::string shown = forms.ChangeSkin(name);
        // An empty result from ChangeSkin gives back the requested name, so the dialog always has
        // a name to show.
        return shown.empty() ? name : shown;
    };
    hooks.ArrangeWindows = [&forms] { forms.ArrangeSkinnedWindows(); };
    hooks.Activated = [] {
        if (GUI.Loaded && !AppKilled)
            ShowCaptionsActive(GUI, nullptr);
    };
    // What the play system and the analyzer take from an Apply; the windows
    // connect themselves. Only the dialog applies, so it is the context.
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, &form, [&forms](TConfigArea area) {
        if (area == TConfigArea::Analyzer)
            ApplySpectrumSettings(forms.Main());
        if (area == TConfigArea::Scrobbling && Scrobbler && Config)
            Scrobbler->Apply(*Config);
        if (area == TConfigArea::MediaKeys && Config)
            keyhook::KGrabMediaKeys(Config->EnableMediaKeys);
        // The areas above need no play system; the rest stop here when it does not exist.
        if (!PlaySystem)
            return;
        if (area == TConfigArea::CrossFader)
            PlaySystem->SetEndSyncs(); // the end syncs of a playing file
        else if (area == TConfigArea::Speakers)
            PlaySystem->ApplySpeakers(); // rebuilds a playing stream set
        else if (area == TConfigArea::ReplayGain)
            PlaySystem->ApplyReplayGain(); // the level of a playing file
        else if (area == TConfigArea::AudioPriority)
            PlaySystem->SetBassBuffer();
        else if (area == TConfigArea::PlayMode && Config)
            PlaySystem->SetPlayMode(Config->PlayMode.Enabled, Config->PlayMode.Mode); // told to its listeners
    });
}

} // namespace kolvarin
