/*
 * Builds the configuration dialog's file-types page and the calls that keep the program's registry
 * entries for file extensions and context menus. The page lists each flagged extension from the
 * format tables, grouped under headings and checked where the user registry already holds it. A
 * Register/Unregister/None choice controls the buttons and whether the file-types area is marked.
 * Store then writes the checked extensions, or one context-menu entry, through a freshly opened
 * registry that is flushed afterwards. After registering, Fill reloads the list from the registry
 * so the checks show the result.
 */
#include <cstdlib>
#include <filesystem>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "core/settings/ksystemtypes.h"
#include "core/system/kfiletypes.h"
#include "core/system/kpaths.h"
#include "dialogs/configform.h"
#include "dialogs/configpages.h"
#include "htmllist/markupchecklist.h"

namespace kolvarin {

namespace {

using registry::TRegistry;

std::string programFile()
{
    // The non-throwing overload puts any failure in ec instead of throwing, and the returned path
    // is then empty.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// The values 0, 1 and 2 are the ids the constructor gives the three radio buttons, so checkedId()
// can be compared with them directly.
enum TChoice { chRegister, chUnregister, chNone };

// A long caption on two lines, broken at the blank nearest its middle.
QString TwoLines(QString text)
{
    // Captions of 30 characters or fewer stay on one line.
    if (text.size() <= 30)
        return text;
    const qsizetype middle = text.size() / 2;
    qsizetype best = -1;
    // For example, a 40-character caption has its middle at 20. With blanks at 17 and 24, the
    // distances are 3 and 4, so the blank at 17 is chosen. On a tie the strict < keeps the earlier
    // blank.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    // A caption with no blank is returned unchanged.
    if (best >= 0)
        text[best] = QLatin1Char('\n');
    return text;
}

// The dialog's field and button colours (its white and button face).
const TColor kFieldColor = RGBColor(0x1D, 0x20, 0x26);
const TColor kButtonFaceColor = RGBColor(0x2C, 0x31, 0x3B);

// The file-types page: every extension the player can register under three
// headings, checked when it is registered to the player; Apply registers or
// unregisters the checked ones and says whether that worked.
class TFileTypesPage : public TConfigPageWidget {
public:
    TFileTypesPage(MarkFunction mark, TfrmConfig& form)
        : TConfigPageWidget(TConfigPage::Filetypes, std::move(mark)), form_(form)
    {
        // Three groups are built: the check list, the action choice with its buttons, and the two
        // context-menu boxes.
        QGroupBox* g = AddGroup(nullptr, -1);
        g->setTitle(Text(133));
        list_ = new TMarkupCheckList(g);
        list_->setObjectName(QStringLiteral("clbFiletypes"));
        list_->setMinimumSize(200, 300);
        AddRow(g, {}, list_);
        // Any click on a check box in the list goes to HeadingClicked, which works out whether the
        // click was on a heading.
        list_->OnCheckClick = [this](TMarkupCheckList*) { HeadingClicked(); };
        list_->SetFontColor(RGBColor(0xE4, 0xE7, 0xEC));

        g = AddGroup(nullptr, -1, 1);
        g->setTitle(QStringLiteral("Action"));
        choice_ = new QButtonGroup(g);
        const char* names[] = {"rbRegFiletypes", "rbUnregFiletypes", "rbNoneFiletypes"};
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(Text(175 + i), g);
            radio->setObjectName(QString::fromLatin1(names[i]));
            // Each button id is its loop index, which lines up with TChoice.
            choice_->addButton(radio, i);
            AddRow(g, {}, radio);
        }
        all_ = Button(g, "btnFTSelectAll", 180);
        none_ = Button(g, "btnFTSelectNone", 179);
        refresh_ = Button(g, "btnRefreshFiletypes", 178);
        // idToggled fires for the button that turns off as well as the one that turns on, so only
        // the checked one calls Choose, once per change.
        connect(choice_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
            if (on)
                Choose(id);
        });
        connect(all_, &QPushButton::clicked, this, [this] { CheckAll(true); });
        connect(none_, &QPushButton::clicked, this, [this] { CheckAll(false); });
        connect(refresh_, &QPushButton::clicked, this, [this] { Fill(); });

        g = AddGroup(nullptr, -1, 1);
        g->setTitle(QStringLiteral("Context menus"));
        menu_ = Box(g, "cbGeneralEnableContextMenu", 181, TConfigArea::ContextMenu);
        dvdMenu_ = Box(g, "cbGeneralEnableContextMenuDVD", 182, TConfigArea::DVDContextMenu);
        FinishColumns();
        // Loading at the end needs every widget above to exist, because Choose enables the buttons
        // and Load reads the boxes.
        Load();
    }

    // "None" is chosen and the list shows the registry as it is.
    void Load() override
    {
        TConfigPageWidget::Load();
        // Choose is called even after setChecked because no toggle signal fires when "None" was
        // already checked.
        choice_->button(chNone)->setChecked(true);
        Choose(chNone);
        Fill();
        const TRegistry reg = OpenUserRegistry();
        // With the blockers in place, setting the boxes from the registry does not emit toggled,
        // so loading marks no area.
        const QSignalBlocker blockMenu(menu_), blockDvd(dvdMenu_);
        menu_->setChecked(IsContextMenuRegistered(reg));
        dvdMenu_->setChecked(IsDVDContextRegistered(reg));
    }

    void Store(TConfigArea area) override
    {
        // The program path is read once per call and shared by whichever branch runs. With "None"
        // chosen, the file-types area stores nothing.
        const std::string exe = programFile();
        if (area == TConfigArea::FileTypes && choice_->checkedId() != chNone)
            RegisterChecked(exe);
        else if (area == TConfigArea::ContextMenu)
            Change([&](TRegistry& reg) {
                if (menu_->isChecked())
                    RegisterApplicationContextMenu(reg, exe);
                else
                    UnregisterApplication(reg);
            });
        else if (area == TConfigArea::DVDContextMenu)
            Change([&](TRegistry& reg) {
                if (dvdMenu_->isChecked())
                    RegisterDVD(reg, exe, ApplicationPath + "data/icons/dvd.ico");
                else
                    UnregisterDVD(reg);
            });
    }

private:
    QPushButton* Button(QGroupBox* group, const char* name, int caption)
    {
        auto* button = new QPushButton(Text(caption), group);
        button->setObjectName(QString::fromLatin1(name));
        AddRow(group, {}, button);
        return button;
    }
    // A check box that marks its area.
    QCheckBox* Box(QGroupBox* group, const char* name, int caption, TConfigArea area)
    {
        // The caption is split over two lines by TwoLines. Toggling the box only marks the area;
        // the registry changes when Store runs.
        auto* box = new QCheckBox(TwoLines(Text(caption)), group);
        box->setObjectName(QString::fromLatin1(name));
        AddRow(group, {}, box);
        connect(box, &QCheckBox::toggled, this, [this, area] { Mark(area); });
        return box;
    }

    // The flagged types of the format tables under their three headings,
    // the skin package type last under "Other". The registry is read once;
    // the headings' check states are remembered so that a click on one can
    // be told apart.
    void Fill()
    {
        // Opening the registry once gives every extension check the same snapshot.
        const TRegistry reg = OpenUserRegistry();
        list_->Clear();
        headings_.clear();
        auto add = [&](std::string_view ext) {
            const std::string text(ext);
            list_->SetChecked(list_->Add(text), IsExtensionRegistered(reg, text));
        };
        const std::pair<TFormatGroup, const char*> groups[] = {
            {TFormatGroup::Audio, "Audio"}, {TFormatGroup::Video, "Video"}, {TFormatGroup::Other, "Other"}};
        for (const auto& [group, title] : groups) {
            // A heading row is added before its group's extensions. Its index is saved so that
            // HeadingClicked and the range loop can find where each group starts and ends.
            headings_.push_back(list_->Add(std::string("<b>[ ") + title + " ]</b>"));
            for (const TFormatRecord& row : FormatRows(group))
                if (row.ShowInFileTypes)
                    add(row.Extension);
        }
        // The skin package type comes after the "Other" rows, so it falls inside the last
        // heading's range.
        add(kSkinPackageType.Extension);
        // Every heading is remembered as unchecked, because Add gave the heading rows no check of
        // their own.
        headingStates_.assign(headings_.size(), false);
    }

    // A heading's new state goes to every item up to the next heading.
    void HeadingClicked()
    {
        // Only a heading whose check differs from the remembered state counts as clicked. A click
        // on an ordinary item changes no heading, so nothing spreads. For example, with headings
        // at 0, 5 and 12 in a list of 15, a changed heading 5 sets items 6 to 11, and heading 12
        // sets 13 and 14.
        for (size_t h = 0; h < headings_.size(); ++h) {
            const bool state = list_->GetChecked(headings_[h]);
            if (state == headingStates_[h])
                continue;
            headingStates_[h] = state;
            const int end = h + 1 < headings_.size() ? headings_[h + 1] : list_->Count();
            for (int i = headings_[h] + 1; i < end; ++i)
                list_->SetChecked(i, state);
        }
    }

    // Headings are set too, and their remembered states follow, so the next click is not mistaken
    // for a heading change.
    void CheckAll(bool checked)
    {
        for (int i = 0; i < list_->Count(); ++i)
            list_->SetChecked(i, checked);
        for (size_t h = 0; h < headings_.size(); ++h)
            headingStates_[h] = checked;
        Mark(TConfigArea::FileTypes);
    }

    // "Register" and "Unregister" mark the area, enable the buttons and show
    // the list as a field (white on a light desktop); "None" clears the mark,
    // so Apply touches no file type, and shows it in the buttons' colour.
    void Choose(int id)
    {
        // In "None" the buttons are disabled, so CheckAll and Fill can only run from them while an
        // action is chosen.
        const bool acting = id != chNone;
        for (QPushButton* button : {all_, none_, refresh_})
            button->setEnabled(acting);
        list_->SetColor(acting ? kFieldColor : kButtonFaceColor);
        if (acting)
            Mark(TConfigArea::FileTypes);
        else
            form_.UnmarkArea(TConfigArea::FileTypes);
    }

    // Every checked row, headings included, is compared with every type's extension, and only rows
    // whose text equals one are acted on. All changes go into one registry object and are flushed
    // together.
    void RegisterChecked(const std::string& exe)
    {
        const bool registering = choice_->checkedId() == chRegister;
        const std::string icons = ApplicationPath + "data/icons/";
        const std::vector<TFormatRecord> types = RegisteredFileTypes();
        TRegistry reg = OpenUserRegistry();
        for (int i = 0; i < list_->Count(); ++i)
            if (list_->GetChecked(i))
                for (const TFormatRecord& type : types)
                    if (type.Extension == list_->Item(i)) {
                        const std::string ext(type.Extension);
                        if (registering)
                            RegisterExtension(reg, ext, exe, icons + std::string(type.IconFile));
                        else
                            UnregisterExtension(reg, ext);
                    }
        const bool saved = reg.Flush();
        // The desktop file is updated only after a successful flush. The error message names the
        // registry file if the flush failed, or the desktop file otherwise.
        const bool desktop = saved && UpdateDesktopFile(reg, exe);
        if (saved && desktop)
            form_.Message(registering ? QStringLiteral("Filetypes registered successfully.")
                                      : QStringLiteral("Filetypes unregistered successfully."));
        else
            form_.Message(QStringLiteral("The file types could not be %1: %2 could not be written.")
                              .arg(registering ? QStringLiteral("registered") : QStringLiteral("unregistered"),
                                   saved ? QString::fromStdString(DesktopFileName())
                                         : QString::fromStdString(UserPath + "registry")));
        // Reloading re-reads the registry, so the checks show what is stored now and not what was
        // clicked.
        Fill();
    }

    // Opens the user registry, lets the action change it, and flushes it. If writing fails, the
    // form shows a message naming the registry file.
    template <typename Action>
    void Change(Action&& action)
    {
        TRegistry reg = OpenUserRegistry();
        action(reg);
        if (!reg.Flush())
            form_.Message(QStringLiteral("The context menu setting could not be saved: %1 could not be written.")
                              .arg(QString::fromStdString(UserPath + "registry")));
    }

    TfrmConfig& form_;
    TMarkupCheckList* list_;
    QButtonGroup* choice_;
    QPushButton* all_;
    QPushButton* none_;
    QPushButton* refresh_;
    QCheckBox* menu_;
    QCheckBox* dvdMenu_;
    // Row indices of the heading items in the list, in order, filled by Fill.
    std::vector<int> headings_;
    // The last known check state of each heading, at the same index as headings_.
    std::vector<bool> headingStates_;
};

} // namespace

// Rewrites the application context-menu entry with the current program path, but only when the
// registry already has one, so an absent entry stays absent.
void RegisterContextMenuAgain()
{
    TRegistry reg = OpenUserRegistry();
    if (!IsContextMenuRegistered(reg))
        return;
    RegisterApplicationContextMenu(reg, programFile());
    reg.Flush();
}

// TfrmConfig::Page calls this the first time the Filetypes page is shown and places the result in
// that page's scroll area.
TConfigPageWidget* CreateFileTypesConfigPage(TConfigPageWidget::MarkFunction mark, TfrmConfig& form)
{
    return new TFileTypesPage(std::move(mark), form);
}

} // namespace kolvarin
