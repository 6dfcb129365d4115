// Apply of the configuration dialog: validate every page, then store and
// re-apply the marked areas in their fixed order.

#include <exception>

#include <QPushButton>

#include "core/system/kdebug.h"
#include "core/text/klanguage.h"
#include "dialogs/configform.h"
#include "dialogs/configpages.h"
#include "dialogs/configskininfo.h"
#include "skin/kskinload.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

// This tag marks every log line that Apply writes.
constexpr const char* kApply = "TfrmConfig.Apply";

using A = TConfigArea;

// One step of Apply: an area and what the dialog itself does after storing
// it; the windows and services hear of the area through
// TKWindowEvents::ConfigurationApplied.
struct TApplyStep {
    TConfigArea Area;
    const char* Text;
    // When null, the step only stores its area and emits the event.
    void (*After)(TfrmConfig& form);
};

void outputDevice(TfrmConfig& form)
{
    form.Message(QStringLiteral("To see a effect on your change \"Audio output device\", you must restart Kolvarin."));
}

void logging(TfrmConfig&)
{
    // DebugLog may not exist, so the logging switch is applied only when it does.
    if (DebugLog)
        DebugLog->SetLogToFile(Config->Logging.EnableTextFile);
}

// The areas in the order Apply stores them, after the skin and the language.
const TApplyStep kSteps[] = {
    {A::TagReading, "tag reading", nullptr},
    {A::TimeReading, "time reading", nullptr},
    {A::ValidFileCheck, "valid-file check", nullptr},
    {A::PlayMode, "play mode", nullptr},
    {A::Analyzer, "analyzer", nullptr},
    {A::MemoryManagement, "memory management", nullptr},
    {A::CrossFader, "cross-fader", nullptr},
    {A::VolumeFader, "volume fader", nullptr},
    {A::LiveStreams, "live streams", nullptr},
    {A::VideoBehaviour, "video behaviour", nullptr},
    {A::TrayAndScrollLabel, "tray and scrolling label", nullptr},
    {A::TimeJump, "time jump", nullptr},
    {A::LiveUpdate, "live update", nullptr},
    {A::FileTypes, "file types", nullptr},
    {A::OnScreenText, "on-screen text", nullptr},
    {A::PlaylistDrawing, "playlist drawing", nullptr},
    {A::DirectMove, "direct move", nullptr},
    {A::LastPlayed, "last played", nullptr},
    {A::SearchWindow, "search window", nullptr},
    {A::OutputDevice, "output device", outputDevice},
    {A::StatusBar, "status bar", nullptr},
    {A::VideoColour, "video colour", nullptr},
    {A::DVDGraph, "DVD graph", nullptr},
    {A::DefaultAudioLanguage, "default audio language", nullptr},
    {A::DefaultSubtitle, "default subtitle", nullptr},
    {A::Speakers, "speakers", nullptr},
    {A::FullscreenControl, "full-screen control", nullptr},
    {A::PlaylistFiles, "playlist files", nullptr},
    {A::ContextMenu, "context menu", nullptr},
    {A::DVDContextMenu, "DVD context menu", nullptr},
    {A::MediaKeys, "media keys", nullptr},
    {A::GraphScriptTable, "graph-script table", nullptr},
    {A::DragAndDrop, "drag and drop", nullptr},
    {A::NewsOnStartup, "news on start-up", nullptr},
    {A::FreshNewsOnly, "fresh news only", nullptr},
    {A::AcceptedExtensions, "accepted extensions", nullptr},
    {A::AcceptAllFiles, "accept all files", nullptr},
    {A::ForcedMonitor, "forced monitor", nullptr},
    {A::WheelControl, "wheel control", nullptr},
    {A::Notifications, "notifications", nullptr},
    {A::AudioPriority, "audio priority", nullptr},
    {A::Logging, "logging", logging},
    {A::Splash, "splash", nullptr},
    {A::Scrobbling, "scrobbling", nullptr},
    {A::ReplayGain, "replaygain", nullptr},
};
// SkinColorBlend is stored by the skin step in RunSteps, so it has no entry here. Each new area
// needs its own step, or this assertion fails.
static_assert(std::size(kSteps) == kConfigAreaCount - 1, "every area but the colour blend has its step");

// Runs one step guarded: a failure is logged and the next step follows.
template <typename Step>
void guarded(const std::string& text, Step&& step)
{
    // Only exceptions derived from std::exception are logged here. Either way, the caller goes on
    // to the next step.
    try {
        step();
        Log(kApply, "Applying " + text + " ok");
    } catch (const std::exception& e) {
        Log(kApply, "Applying " + text + " failed: " + e.what());
    }
}

} // namespace

void TfrmConfig::StoreArea(TConfigArea area)
{
    // Each page decides for itself whether it holds the area. Empty page slots are skipped.
    for (TConfigPageWidget* page : pages_)
        if (page)
            page->Store(area);
}

bool TfrmConfig::Apply()
{
    ClearError();
    std::vector<TFieldError> errors;
    // Every page is validated before anything is stored. With errors, Apply stores nothing, shows
    // and logs only the first error, and returns false.
    for (TConfigPageWidget* page : pages_)
        if (page)
            page->Validate(marked_, errors);
    if (!errors.empty()) {
        Log(kApply, "Apply refused: " + errors.front().Message.toStdString());
        ShowError(errors.front());
        return false;
    }
    // The button is disabled during the steps. After the change flags are cleared,
    // UpdateApplyButton sets its final state.
    apply_->setEnabled(false);
    RunSteps();
    ClearChangeFlags();
    UpdateApplyButton();
    return true;
}

void TfrmConfig::ApplySkin(const std::string& name)
{
    if (name.empty())
        return;
    // The hook may return a different name from the one chosen. An empty result stores
    // kDefaultSkinName, and the Skins page reloads to show what was stored.
    const std::string shown = Hooks.ApplySkin ? Hooks.ApplySkin(name) : name;
    Config->Skin = shown.empty() ? kDefaultSkinName : shown;
    if (TConfigPageWidget* page = pages_[static_cast<size_t>(TConfigPage::Skins)])
        page->Load();
}

// The language texts from the chosen file (built-in English for
// "english[default]"); when that fails the kept language comes back.
void TfrmConfig::ApplyLanguage()
{
    // The current language is saved before loading, so it can be restored if the load fails.
    const std::string kept = Config->Language;
    auto load = [](const std::string& name) {
        // The built-in texts are set first, so a language file loads onto the defaults. Both
        // "english[default]" and "english" stop there.
        SetDefaultLanguage(Language);
        if (name != "english[default]" && name != "english")
            LoadLanguageFile(Language, LanguageFileOf(name));
    };
    try {
        load(SelectedLanguageName);
        Config->Language = SelectedLanguageName == "english[default]" ? "english" : SelectedLanguageName;
        RegisterContextMenuAgain();
    } catch (...) {
        try {
            load(kept);
        } catch (...) {
            SetDefaultLanguage(Language);
        }
        emit WindowEvents().LanguageApplied();
        throw;
    }
    emit WindowEvents().LanguageApplied();
}

void TfrmConfig::RunSteps()
{
    // The skin goes first, storing the colour blend area just before the skin itself is applied.
    if (!SelectedSkinName.empty())
        guarded("skin", [&] {
            StoreArea(TConfigArea::SkinColorBlend);
            ApplySkin(SelectedSkinName);
        });
    const bool languageChanged = !SelectedLanguageName.empty();
    if (languageChanged)
        guarded("language", [&] { ApplyLanguage(); });
    for (const TApplyStep& step : kSteps) {
        // Only areas marked as changed are stored, in the order of kSteps.
        if (!IsMarked(step.Area))
            continue;
        guarded(step.Text, [&] {
            StoreArea(step.Area);
            if (step.After)
                step.After(*this);
            // The event is emitted only once the store and any After action have finished without
            // throwing.
            emit WindowEvents().ConfigurationApplied(step.Area);
        });
    }
    // Retranslate runs after all steps whenever a language was chosen, even if applying it failed.
    if (languageChanged)
        Retranslate();
}

} // namespace kolvarin
