/*
 * Owns the program's windows in an array indexed by the Form enumeration and builds them in two
 * passes: first the skinned windows, then the dialogs, with the configuration dialog made on first
 * request. The accessors cast the stored widgets to their window classes, so they may be called
 * only while the slot holds that window. Skin changes, arrangement and start-up all end by
 * checking whether the visible main, playlist, media-controls and now-playing windows overlap. If
 * they do, those windows are placed again as one docked block centred on the primary screen.
 */
#include "kforms.h"

#include <algorithm>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/settings/kconfig.h"
#include "core/text/klanguage.h"
#include "kapp.h"
#include "kconfighooks.h"
#include "skin/kskinchange.h"

#include "dialogs/aboutform.h"
#include "dialogs/configform.h"
#include "dialogs/newsform.h"
#include "forms/allwindows/applylanguage.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/mprisadapter.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/nowplaying/nowplayingform.h"
#include "forms/playlist/playlistform.h"
#include "forms/playlistdialogs/adddiscform.h"
#include "forms/playlistdialogs/addurlform.h"
#include "forms/playlistdialogs/edititemform.h"
#include "forms/playlistdialogs/searchform.h"
#include "forms/video/fullscreencontrol.h"
#include "forms/video/videoform.h"
#include "skin/kskinnedmain.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"
#include "skin/windowevents.h"

namespace kolvarin {

// The language table's texts are in place before any window hears of the
// change: this is the first listener, connected before the windows exist.
TKForms::TKForms()
    : languageTexts_(
          QObject::connect(&WindowEvents(), &TKWindowEvents::LanguageApplied, [] { ApplyLanguage(Language); }))
{}

TKForms::~TKForms()
{
    // Destroys the windows first, then disconnect drops the language listener made in the
    // constructor.
    DestroyAll();
    QObject::disconnect(languageTexts_);
}

const char* TKForms::Name(Form form)
{
    // Indexed by Form, so the entries must stay in the enumeration's order, and form must be below
    // Count.
    static constexpr const char* names[Count] = {
        "frmMain",           "frmVideo",      "frmPlaylist",  "frmConfig",   "frmMediaControls",          "frmSearch",
        "frmAbout",          "frmAddURL",     "frmAddDVDVCD", "frmEditItem", "frmVideoFullscreenControl", "frmNews",
        "frmTemplateEditor", "frmNowPlaying",
    };
    return names[form];
}

namespace {

std::unique_ptr<QWidget> CreateForm(TKForms::Form form)
{
    switch (form) {
    case TKForms::frmMain: return std::make_unique<TfrmMain>();
    case TKForms::frmVideo: return std::make_unique<TfrmVideo>();
    case TKForms::frmPlaylist: return std::make_unique<TfrmPlaylist>();
    case TKForms::frmSearch: return std::make_unique<TfrmSearch>();
    case TKForms::frmAddURL: return std::make_unique<TfrmAddURL>();
    case TKForms::frmAddDVDVCD: return std::make_unique<TfrmAddDVDVCD>();
    case TKForms::frmEditItem: return std::make_unique<TfrmEditItem>();
    case TKForms::frmMediaControls: return std::make_unique<TfrmMediaControls>();
    case TKForms::frmNowPlaying: return std::make_unique<TfrmNowPlaying>();
    case TKForms::frmVideoFullscreenControl: return std::make_unique<TfrmVideoFullscreenControl>();
    case TKForms::frmAbout: return std::make_unique<TfrmAbout>();
    case TKForms::frmNews: return std::make_unique<TfrmNews>();
    // frmTemplateEditor lands here (frmConfig would too, but Create skips it): a plain frameless
    // window titled Kolvarin.
    default: {
        auto plain = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        plain->setWindowTitle(QStringLiteral("Kolvarin"));
        return plain;
    }
    }
}

} // namespace

namespace {

// The windows the skin engine paints; the others are dialogs.
bool IsSkinned(TKForms::Form form)
{
    // Six windows count as skinned, including the now-playing and full-screen control windows.
    return form == TKForms::frmMain || form == TKForms::frmVideo || form == TKForms::frmPlaylist ||
           form == TKForms::frmMediaControls || form == TKForms::frmVideoFullscreenControl ||
           form == TKForms::frmNowPlaying;
}

} // namespace

void TKForms::Create(bool skinned)
{
    for (int i = 0; i < Count; ++i) {
        const Form form = static_cast<Form>(i);
        // Skipping filled slots means a second call creates only the windows still missing.
        if (form == frmConfig || IsSkinned(form) != skinned || forms_[i])
            continue;
        forms_[i] = CreateForm(form);
        forms_[i]->setObjectName(Name(form));
    }
}

void TKForms::CreateAll()
{
    CreateSkinnedWindows();
    CreateDialogs();
}

void TKForms::CreateSkinnedWindows()
{
    Create(true);
    InstallHooks();
}

bool TKForms::CreateDialogs()
{
    // The search dialog stands for the whole dialog set: if it exists, the dialogs were made
    // already.
    if (forms_[frmSearch])
        return false;
    Create(false);
    InstallDialogHooks();
    return true;
}

TfrmConfig& TKForms::ConfigDialog()
{
    // The dialog is registered and hooked before it is stored, so the slot only ever holds a wired
    // dialog.
    if (!forms_[frmConfig]) {
        auto dialog = std::make_unique<TfrmConfig>();
        RegisterPlayerWindow(*dialog, TKWindowKind::ConfigDialog);
        InstallConfigHooks(*dialog, *this);
        forms_[frmConfig] = std::move(dialog);
    }
    return static_cast<TfrmConfig&>(*forms_[frmConfig]);
}

TfrmNews* TKForms::News() const { return static_cast<TfrmNews*>(forms_[frmNews].get()); }

TKSkinWindows TKForms::SkinWindows() const
{
    // Before the main window exists, no skin windows are returned.
    if (!forms_[frmMain])
        return {};
    return {&Main(), &Playlist(), &MediaControls(), &Video(), &FullscreenBar()};
}

TfrmMain& TKForms::Main() const { return static_cast<TfrmMain&>(*forms_[frmMain]); }
TfrmVideo& TKForms::Video() const { return static_cast<TfrmVideo&>(*forms_[frmVideo]); }
TfrmPlaylist& TKForms::Playlist() const { return static_cast<TfrmPlaylist&>(*forms_[frmPlaylist]); }
TfrmMediaControls& TKForms::MediaControls() const { return static_cast<TfrmMediaControls&>(*forms_[frmMediaControls]); }
TfrmNowPlaying& TKForms::NowPlaying() const { return static_cast<TfrmNowPlaying&>(*forms_[frmNowPlaying]); }
TfrmVideoFullscreenControl& TKForms::FullscreenBar() const
{
    return static_cast<TfrmVideoFullscreenControl&>(*forms_[frmVideoFullscreenControl]);
}

void TKForms::DestroyAll()
{
    // The media-player interface and the action view are released before any window; then the
    // windows go in array order, main first.
    mpris_.reset();
    SetActionView(nullptr);
    for (auto& form : forms_)
        form.reset();
}

bool TKForms::SkinnedWindowsOverlap() const
{
    std::vector<QRect> shown;
    // Only windows that exist and are visible take part, measured by their frame geometry, so an
    // overlap between hidden windows is ignored.
    for (Form form : {frmMain, frmPlaylist, frmMediaControls, frmNowPlaying})
        if (const QWidget* w = forms_[form].get(); w && w->isVisible())
            shown.push_back(w->frameGeometry());
    // Each pair is compared once: with three visible windows, that is three pairs.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].intersects(shown[j]))
                return true;
    return false;
}

TKPlayerWindows TKForms::Windows() const { return {Main(), Video(), Playlist(), MediaControls(), &NowPlaying()}; }

void TKForms::SetApplicationState(const std::string& state)
{
    if (forms_[frmMain])
        kolvarin::SetApplicationState(Windows(), state);
}

std::string TKForms::ChangeSkin(const std::string& name)
{
    // The order matters: first the skin, then the analyzer takes the new skin's settings, then the
    // windows get the skin-change state, and only then is the overlap measured on the new sizes.
    const std::string shown = kolvarin::ChangeSkin(GUI, name, ZipHandler, SkinWindows());
    ApplySpectrumSettings(Main());
    SetApplicationState("SKINCHANGE");
    if (SkinnedWindowsOverlap())
        ShowSkinnedWindows();
    return shown;
}

void TKForms::ArrangeSkinnedWindows()
{
    ArrangeWindows(Windows());
    if (SkinnedWindowsOverlap())
        ShowSkinnedWindows();
}

void TKForms::ShowAtStart()
{
    ShowStartStates(Windows());
    ArrangeWindows(Windows());
    // At the first start the block is shown even when nothing overlaps.
    if (FirstStart || SkinnedWindowsOverlap())
        ShowSkinnedWindows();
    SetApplicationState("PROGRAMEND");
    // They map and paint now, not when the message loop starts after the
    // rest of the start. Nothing the loop delivers can act yet: the play
    // system does not exist, the handlers wait for AppInitialized and other
    // instances' command lines wait for EnableReceivedParameters.
    QGuiApplication::sync();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TKForms::ShowSkinnedWindows()
{
    QWidget* main = forms_[frmMain].get();
    if (!main)
        return;
    // Without a configuration, both docked windows count as visible.
    const std::pair<Form, bool> docked[] = {{frmPlaylist, !Config || Config->PlaylistVis},
                                            {frmMediaControls, !Config || Config->MediaConVis}};
    // The main window with the visible windows docked below it, centred as
    // one block, so the whole block is on a small screen too.
    int height = main->height();
    // The block height adds each visible docked window: a 116-pixel main window with a 232-pixel
    // playlist gives 348.
    for (const auto& [form, visible] : docked)
        if (visible)
            height += forms_[form]->height();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The top is clamped to the work area: with top 0, centre y 400 and a 1000-pixel block,
        // 400 - 500 = -100 becomes 0.
        main->move(area.center().x() - main->width() / 2, std::max(area.top(), area.center().y() - height / 2));
    }
    main->show();
    int y = main->y() + main->height();
    // Hidden windows are still moved under the main window, so they appear docked when shown
    // later; y grows only past visible ones.
    for (const auto& [form, visible] : docked) {
        QWidget* window = forms_[form].get();
        window->move(main->x(), y);
        window->setVisible(visible);
        if (visible)
            y += window->height();
    }
    // "Now playing" beside the main window, at its top.
    if (QWidget* nowPlaying = forms_[frmNowPlaying].get())
        nowPlaying->move(main->x() + main->width(), main->y());
}

} // namespace kolvarin
