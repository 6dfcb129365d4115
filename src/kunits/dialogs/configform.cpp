/*
 * Implements the configuration dialog: a page tree built from the kPages table, a stack of
 * scroll-area placeholders, and the OK, Cancel, Apply and Defaults buttons. Pages are created
 * lazily by Page() the first time ShowPage reaches them, then cached in pages_. ShowPage keeps the
 * tree selection, the stacked page and the title in step, and opens only the chosen branch. Pages
 * report edits through MarkArea; the marks and the skin or language choice decide whether Apply is
 * enabled. Showing the dialog reloads every built page and clears the marks, and Retranslate drops
 * the built pages so they are rebuilt in the new language.
 */
#include "dialogs/configform.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/klanguage.h"
#include "dialogs/captionstrip.h"
#include "dialogs/configpages.h"
#include "dialogs/indicatorstyle.h"
#include "playback/ksystem.h"
#include "shell/dialogs.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

// TConfigPage::Count is never a real page, so it serves as the parent of top-level nodes.
constexpr TConfigPage kTop = TConfigPage::Count;

// The table is indexed by the TConfigPage value, so its order must match the enum. Each parent
// also comes before its children, because BuildFrame looks up nodes_[Parent] while it builds the
// nodes in order. A TreeText of -1 means the title comes from OwnTreeText.
constexpr TConfigPageInfo kPages[kConfigPageCount] = {
    {"General", 132, kTop},
    {"Filetypes", 133, TConfigPage::General},
    {"Shortcuts", 134, TConfigPage::General},
    {"Mouse", 148, TConfigPage::General},
    {"Playlist", 135, kTop},
    {"AcceptedExtensions", 136, TConfigPage::Playlist},
    {"Skins", 137, kTop},
    {"Languages", 138, kTop},
    {"Audio", 139, kTop},
    {"AudioOutput", 140, TConfigPage::Audio},
    {"AudioLivestreaming", 141, TConfigPage::Audio},
    {"ReplayGain", -1, TConfigPage::Audio, TOwnText::ReplayGainPage},
    {"Video", 142, kTop},
    {"VideoFilter", 143, TConfigPage::Video},
    {"VideoOSD", 144, TConfigPage::Video},
    {"VideoDefault", 145, TConfigPage::Video},
    {"VideoFullscreen", 146, TConfigPage::Video},
    {"System", 147, kTop},
    {"Notifications", 149, kTop},
    {"Scrobbling", -1, TConfigPage::Notifications, TOwnText::ScrobblingPage},
};

// position must be an index into Language.Texts.
QString languageText(int position) { return QString::fromStdU16String(Language.Texts[static_cast<size_t>(position)]); }

QString pageTitle(const TConfigPageInfo& info)
{
    return info.TreeText >= 0 ? languageText(info.TreeText)
                              : QString::fromStdU16String(Language.Text(info.OwnTreeText));
}

// The dialog's look on the skin's palette: quiet panels, one accent colour.
const char* const kStyle = R"(
QTreeWidget#tvConfigNodes { background: #252932; border: none; border-right: 1px solid #343A46;
    padding: 8px 0; outline: 0; }
QTreeWidget#tvConfigNodes::item { padding-left: 2px; color: #E4E7EC; border: none; }
QTreeWidget#tvConfigNodes::item:hover { background: #2C313B; }
QTreeWidget#tvConfigNodes::item:selected { background: #2E3A4A; color: #4CC2FF; }
QLabel { color: #C8CDD6; }
QLabel#lblBookTitle { font-size: 15pt; font-weight: bold; color: #E4E7EC; }
QLabel#lblError { color: #FF6B5B; }
QGroupBox { border: 1px solid #343A46; border-radius: 6px; margin-top: 14px; padding: 8px 8px 6px 8px;
    background: #21252D; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 4px;
    color: #9AA3B2; font-weight: bold; }
QLineEdit, QComboBox, QSpinBox { background: #1D2026; border: 1px solid #343A46; border-radius: 4px;
    padding: 3px 6px; color: #E4E7EC; selection-background-color: #2E9BD6; min-height: 18px; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: #4CC2FF; }
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { color: #5A6272; }
QLineEdit[refused="true"] { border: 1px solid #FF6B5B; }
QComboBox QAbstractItemView { background: #252932; color: #E4E7EC; selection-background-color: #2E3A4A; }
QPushButton { background: #2C313B; border: 1px solid #343A46; border-radius: 4px; padding: 5px 16px;
    color: #E4E7EC; min-width: 64px; }
QPushButton:hover { background: #343A46; }
QPushButton:pressed { background: #2E9BD6; }
QPushButton:disabled { color: #5A6272; background: #252932; }
QPushButton:checked { background: #4CC2FF; border-color: #4CC2FF; }
QPushButton#btnOK { background: #2E9BD6; border-color: #2E9BD6; color: #FFFFFF; }
QPushButton#btnOK:hover { background: #4CC2FF; }
QCheckBox, QRadioButton { spacing: 8px; color: #E4E7EC; }
QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled { color: #5A6272; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QTreeWidget, QListWidget, QPlainTextEdit { background: #1D2026; color: #E4E7EC; border: 1px solid #343A46;
    border-radius: 4px; selection-background-color: #2E3A4A; selection-color: #4CC2FF; outline: 0; }
QTreeWidget#lvDSGraphTypeList { background: #FFFFFF; }
QHeaderView::section { background: #252932; color: #9AA3B2; border: none; border-bottom: 1px solid #343A46;
    padding: 4px 6px; }
)";

} // namespace

// With only a default case, every page counts as ready and no tree node is hidden.
bool IsConfigPageReady(TConfigPage page)
{
    switch (page) {
    default: return true;
    }
}

const TConfigPageInfo& ConfigPageInfo(TConfigPage page) { return kPages[static_cast<size_t>(page)]; }

TfrmConfig::TfrmConfig(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configuration"));
    ApplyDialogPalette(this);
    setStyleSheet(QString::fromLatin1(kStyle));
    resize(DesignedSize({692, 469}, font()));
    // Parenting the style to the dialog ties its lifetime to the dialog, and Page later puts it on
    // each built page's check boxes and radio buttons.
    indicators_ = new TIndicatorStyle;
    indicators_->setParent(this);
    BuildFrame();
    // When a setting changes elsewhere in the program, the control with the same object name
    // follows it; see ControlFollows.
    connect(&WindowEvents(), &TKWindowEvents::SettingChanged, this,
            [this](const char* name, int value) { ControlFollows(name, value); });
}

TfrmConfig::~TfrmConfig() = default;

void TfrmConfig::BuildFrame()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* strip = new TCaptionStrip(this);
    strip->setFixedHeight(28);
    outer->addWidget(strip);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvConfigNodes"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(35);
    tree_->setRootIsDecorated(false);
    // Users cannot expand or collapse branches themselves; OpenBranchOf decides which branch is
    // open.
    tree_->setItemsExpandable(false);
    tree_->setIconSize(QSize(32, 32));
    tree_->setFixedWidth(212);
    tree_->setFocusPolicy(Qt::StrongFocus);
    body->addWidget(tree_);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(16, 10, 16, 10);
    right->setSpacing(6);
    body->addLayout(right, 1);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblBookTitle"));
    right->addWidget(title_);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("nbConfigPages"));
    right->addWidget(stack_, 1);

    for (int i = 0; i < kConfigPageCount; ++i) {
        const TConfigPageInfo& info = kPages[i];
        QTreeWidgetItem* node = info.Parent == kTop ? new QTreeWidgetItem(tree_)
                                                    : new QTreeWidgetItem(nodes_[static_cast<size_t>(info.Parent)]);
        node->setText(0, pageTitle(info));
        node->setIcon(0, imglstConfigNodes32[static_cast<size_t>(i)]);
        // The node stores its page index, which the currentItemChanged handler turns back into a
        // TConfigPage.
        node->setData(0, Qt::UserRole, i);
        node->setHidden(!IsConfigPageReady(static_cast<TConfigPage>(i)));
        nodes_[static_cast<size_t>(i)] = node;
        // A placeholder holds each page's place in the notebook until it is built.
        auto* holder = new QScrollArea(stack_);
        holder->setObjectName(QString::fromLatin1(info.Name));
        holder->setWidgetResizable(true);
        holder->setFrameShape(QFrame::NoFrame);
        holders_[static_cast<size_t>(i)] = holder;
        // Stack index i matches page i, since one holder is added per table entry in order.
        stack_->addWidget(holder);
    }
    // Watching the viewport tells the dialog when a mouse button is held on the tree; see
    // eventFilter.
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            ShowPage(static_cast<TConfigPage>(node->data(0, Qt::UserRole).toInt()));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 10, 16, 12);
    buttons->setSpacing(8);
    defaults_ = new QPushButton(languageText(129), this);
    defaults_->setObjectName(QStringLiteral("btnSetTotalDefault"));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("lblError"));
    error_->setWordWrap(true);
    ok_ = new QPushButton(languageText(128), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(languageText(126), this);
    cancel_->setObjectName(QStringLiteral("btnClose"));
    apply_ = new QPushButton(languageText(127), this);
    apply_->setObjectName(QStringLiteral("btnApply"));
    buttons->addWidget(defaults_);
    buttons->addWidget(error_, 1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #343A46;"));
    outer->addWidget(line);
    outer->addLayout(buttons);

    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // OK closes only when Apply succeeded, so a refused field keeps the dialog open with the
        // error shown.
        if (Apply())
            hide();
    });
    connect(cancel_, &QPushButton::clicked, this, &QWidget::hide);
    // Escape goes through the Cancel button, so both paths end in hide().
    CloseOnEscape(*this, [this] { cancel_->click(); });
    connect(defaults_, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
}

TConfigPageWidget* TfrmConfig::Page(TConfigPage page)
{
    const auto index = static_cast<size_t>(page);
    // A page that is already built is returned from the cache without being reloaded.
    if (pages_[index])
        return pages_[index];
    // Every page's edits reach this dialog through MarkArea.
    auto mark = [this](TConfigArea area) { MarkArea(area); };
    auto* holder = static_cast<QScrollArea*>(holders_[index]);
    TConfigPageWidget* built = nullptr;
    if (page == TConfigPage::VideoOSD)
        built = CreateOSDConfigPage(mark, holder);
    else if (page == TConfigPage::AcceptedExtensions || page == TConfigPage::VideoFilter)
        built = CreateListConfigPage(page, mark, *this);
    else if (page == TConfigPage::Shortcuts)
        built = CreateHotKeysConfigPage(mark);
    else if (page == TConfigPage::Filetypes)
        built = CreateFileTypesConfigPage(mark, *this);
    else if (page == TConfigPage::Skins || page == TConfigPage::Languages)
        built = CreateSkinConfigPage(page, mark, *this);
    else if (page == TConfigPage::Scrobbling)
        built = CreateScrobbleConfigPage(mark);
    else if (page == TConfigPage::ReplayGain)
        built = CreateGainConfigPage(mark);
    else
        built = CreateSimpleConfigPage(page, mark, holder, *this);
    // A failed build is not cached, so the next call tries again.
    if (!built)
        return nullptr;
    // The holder takes the page as its scrolled widget.
    holder->setWidget(built);
    pages_[index] = built;
    for (QCheckBox* box : built->findChildren<QCheckBox*>())
        box->setStyle(indicators_);
    for (QRadioButton* radio : built->findChildren<QRadioButton*>())
        radio->setStyle(indicators_);
    // A page scrolls down where it is taller than its place, never sideways:
    // where the fonts make it wider than the designed size, the dialog grows.
    built->ensurePolished();
    holder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width is the page's own minimum plus the vertical scroll bar and both frame
    // edges. Turning horizontal scrolling off means a wider page widens the dialog instead.
    holder->setMinimumWidth(built->minimumSizeHint().width() + holder->verticalScrollBar()->sizeHint().width() +
                            2 * holder->frameWidth());
    return built;
}

void TfrmConfig::ShowPage(TConfigPage page)
{
    const auto index = static_cast<size_t>(page);
    // Choosing the node comes back here through the tree's signal.
    if (tree_->currentItem() != nodes_[index]) {
        // If setCurrentItem changes the current item, the signal re-enters ShowPage, which has
        // then done all the work. If the item did not become current, the code below runs here
        // instead.
        tree_->setCurrentItem(nodes_[index]);
        if (tree_->currentItem() == nodes_[index])
            return;
    }
    current_ = page;
    // A click chose the node: the rows move only once its button is up, or
    // the release would land on the row moved under the mouse.
    if (!treePressed_)
        OpenBranchOf(page);
    // Whether the page existed is checked before Page() builds it, because a page that has just
    // been built has already been loaded.
    const bool built = pages_[index] != nullptr;
    TConfigPageWidget* shown = Page(page);
    // Choosing the node starts the hot-key editor afresh.
    if (built && page == TConfigPage::Shortcuts)
        shown->Load();
    // Stack and holder indices are the same, so the holder's page becomes visible.
    stack_->setCurrentWidget(holders_[index]);
    title_->setText(pageTitle(kPages[index]));
    // Scripts dropped into the folder since show up when the video pages are opened.
    if (page == TConfigPage::Video)
        if (TConfigPageWidget* filters = pages_[static_cast<size_t>(TConfigPage::VideoFilter)])
            RefillGraphScriptTable(*filters);
}

void TfrmConfig::OpenBranchOf(TConfigPage page)
{
    // Only the chosen page's branch stands open: all eighteen rows of
    // 32-pixel images would not fit in the dialog's height.
    const auto index = static_cast<size_t>(page);
    // A child page opens its parent's branch. For example, AudioOutput opens Audio and closes
    // every other top-level node.
    const TConfigPage branch = kPages[index].Parent == kTop ? page : kPages[index].Parent;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (kPages[i].Parent == kTop)
            nodes_[i]->setExpanded(static_cast<TConfigPage>(i) == branch);
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_->viewport()) {
        // A double-click is counted as a press so that its release also goes through the deferred
        // path below.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            treePressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // After the tree has handled the release.
            QTimer::singleShot(0, this, [this] {
                // The singleShot(0) call runs this after the current event has finished.
                treePressed_ = false;
                OpenBranchOf(current_);
            });
        }
    }
    // Events are passed on and not consumed, so the tree handles every click itself.
    return QWidget::eventFilter(watched, event);
}

void TfrmConfig::Message(const QString& text)
{
    shell::Dialogs().current().message(this, u"Kolvarin", text.toStdU16String(), shell::MessageIcon::Information);
}

bool TfrmConfig::Ask(const QString& question)
{
    return shell::Dialogs().current().confirm(this, u"Kolvarin", question.toStdU16String(),
                                              shell::MessageIcon::Question);
}

std::optional<QString> TfrmConfig::AskText(const QString& title, const QString& prompt, const QString& text)
{
    const std::optional<std::u16string> answer = shell::Dialogs().current().askText(
        this, title.toStdU16String(), prompt.toStdU16String(), text.toStdU16String());
    // A cancelled input box arrives as an empty optional and is passed on as nullopt.
    return answer ? std::optional<QString>(QString::fromStdU16String(*answer)) : std::nullopt;
}

// After a language change: new texts for the frame, and every page built
// again from the settings when next shown (Apply stored all it held).
void TfrmConfig::Retranslate()
{
    // Each node title is set again in the new language.
    for (int i = 0; i < kConfigPageCount; ++i) {
        nodes_[static_cast<size_t>(i)]->setText(0, pageTitle(kPages[i]));
        if (TConfigPageWidget* page = pages_[static_cast<size_t>(i)]) {
            // takeWidget releases the page from the holder so it can be deleted later. Setting the
            // pointer to null makes Page build it again.
            static_cast<QScrollArea*>(holders_[static_cast<size_t>(i)])->takeWidget();
            page->deleteLater();
            pages_[static_cast<size_t>(i)] = nullptr;
        }
    }
    defaults_->setText(languageText(129));
    ok_->setText(languageText(128));
    cancel_->setText(languageText(126));
    apply_->setText(languageText(127));
    // This rebuilds the current page at once in the new language.
    ShowPage(current_);
}

void TfrmConfig::MarkArea(TConfigArea area)
{
    // Each area is one bit in marked_. Setting a bit that is already set changes nothing.
    marked_.set(static_cast<size_t>(area));
    UpdateApplyButton();
}

void TfrmConfig::UnmarkArea(TConfigArea area)
{
    marked_.reset(static_cast<size_t>(area));
    UpdateApplyButton();
}

bool TfrmConfig::AnyChanged() const
{
    // A chosen skin or language counts as a change even when no area is marked.
    if (!SelectedSkinName.empty() || !SelectedLanguageName.empty())
        return true;
    // The registry areas count for every user: the registry is the user's own file.
    return marked_.any();
}

// Clears the skin and language choice and every area mark together, as showEvent and
// RestoreDefaults expect.
void TfrmConfig::ClearChangeFlags()
{
    SelectedSkinName.clear();
    SelectedLanguageName.clear();
    marked_.reset();
}

void TfrmConfig::UpdateApplyButton() { apply_->setEnabled(AnyChanged()); }

QString TfrmConfig::ErrorText() const { return error_->text(); }

void TfrmConfig::ShowError(const TFieldError& error)
{
    // The previously refused field loses its red border first, so only one field shows it at a
    // time.
    ClearError();
    error_->setText(error.Message);
    errorField_ = error.Control;
    // Whichever built page contains the control is brought forward.
    for (int i = 0; i < kConfigPageCount; ++i)
        if (pages_[static_cast<size_t>(i)] && pages_[static_cast<size_t>(i)]->isAncestorOf(error.Control))
            ShowPage(static_cast<TConfigPage>(i));
    error.Control->setProperty("refused", true);
    // Polishing again makes the style sheet pick up the changed "refused" property, which draws
    // the red border.
    error.Control->style()->polish(error.Control);
    error.Control->setFocus();
}

void TfrmConfig::ClearError()
{
    error_->clear();
    // errorField_ is null when no field is currently refused.
    if (errorField_) {
        errorField_->setProperty("refused", false);
        errorField_->style()->polish(errorField_);
        errorField_ = nullptr;
    }
}

void TfrmConfig::RestoreDefaults()
{
    // Config is reset before the pages reload, so each page shows the default values.
    Config->SetDefaults();
    // The controls show what now holds, so a later Apply cannot write old values back.
    for (TConfigPageWidget* page : pages_)
        if (page)
            page->Load();
    ClearChangeFlags();
    UpdateApplyButton();
    // ArrangeWindows is optional; nothing is called if it is not set.
    if (Hooks.ArrangeWindows)
        Hooks.ArrangeWindows();
}

void TfrmConfig::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ClearError();
    // Reloading drops any change that was not applied before the dialog was last hidden. Pages
    // that were never built will load when they are first shown.
    for (TConfigPageWidget* page : pages_)
        if (page)
            page->Load();
    ClearChangeFlags();
    UpdateApplyButton();
    // When no node is selected yet, which is the first time the dialog is shown, it opens on
    // General.
    if (!tree_->currentItem())
        ShowPage(TConfigPage::General);
}

void TfrmConfig::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The Activated hook runs only when the dialog itself becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Hooks.Activated)
        Hooks.Activated();
}

void TfrmConfig::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // PlaySystem may be absent; if it exists, it swaps memory each time the dialog is hidden.
    if (PlaySystem)
        PlaySystem->SwapMemory();
}

// Nothing before the control's page is built, as building loads it from
// Config.
void TfrmConfig::ControlFollows(const char* name, int value)
{
    const QString control = QString::fromLatin1(name);
    // A check box is checked for any non-zero value, and a slider takes the value as it is.
    // Otherwise the radio button named after the control plus the value is checked; for example,
    // name "Foo" with value 2 looks for "Foo_2". If nothing matches, nothing happens.
    if (auto* box = findChild<QCheckBox*>(control))
        box->setChecked(value != 0);
    else if (auto* bar = findChild<QSlider*>(control))
        bar->setValue(value);
    else if (auto* radio = findChild<QRadioButton*>(QStringLiteral("%1_%2").arg(control).arg(value)))
        radio->setChecked(true);
}

void TfrmConfig::ShowOn(const QWidget* parent, TConfigPage page)
{
    // Visibility is read before ShowPage, because it decides the resize and centring below.
    const bool wasVisible = isVisible();
    ShowPage(page);
    // The page just built may need more room than the designed size: the
    // dialog takes it before it appears, not in a jump after, and is centred
    // at its real size.
    if (!wasVisible) {
        // activate() updates the layout so that minimumSizeHint takes the page that was just built
        // into account.
        layout()->activate();
        resize(size().expandedTo(minimumSizeHint()));
    }
    show();
    // The dialog is centred only when it has just appeared, so an open dialog does not move. It is
    // brought to the front every time.
    if (!wasVisible)
        PlaceCentred(*this, parent);
    ShowInFront(*this);
}

} // namespace kolvarin
