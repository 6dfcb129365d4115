/*
 * Builds the Skins page and the Languages page of the settings dialog. Choosing a row does not
 * apply anything: it stores the name in the dialog's SelectedSkinName or SelectedLanguageName and
 * asks the dialog to update its Apply button. The blend strength and colour go through ordinary
 * bindings. Lists are refilled with their signals blocked, so loading never counts as a choice.
 */
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/configform.h"
#include "dialogs/configpages.h"
#include "dialogs/configskininfo.h"
#include "shell/dialogs.h"
#include "skin/kskinload.h"

namespace kolvarin {

namespace {

QString ansiText(const std::string& text) { return QString::fromStdU16String(AnsiToUtf16(text)); }
std::string ansiOf(const QString& text) { return Utf16ToAnsi(text.toStdU16String()); }

// The lowest byte is red, the next green, the next blue; for example, 0x0000FF gives pure red.
QColor toQColor(TColor color) { return QColor(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF); }

// Fills the list with names and selects the row holding Current, without
// telling anyone.
void fillQuietly(QListWidget* list, const std::vector<std::string>& names, const QString& current)
{
    // Blocking signals keeps the refill from reaching Choose. MatchFixedString compares without
    // case, and if nothing matches, no row is current.
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& name : names)
        list->addItem(ansiText(name));
    const QList<QListWidgetItem*> found = list->findItems(current, Qt::MatchFixedString);
    list->setCurrentItem(found.isEmpty() ? nullptr : found.front());
}

class TSkinPage : public TConfigPageWidget {
public:
    TSkinPage(MarkFunction mark, TfrmConfig& form) : TConfigPageWidget(TConfigPage::Skins, std::move(mark)), form_(form)
    {
        QGroupBox* g = AddGroup("gbSkin", 214);
        skins_ = new QListWidget(g);
        skins_->setObjectName(QStringLiteral("lbSkins"));
        skins_->setMinimumHeight(220);
        AddRow(g, {}, skins_);
        last_ = new QLabel(g);
        last_->setObjectName(QStringLiteral("lblLastSkin"));
        AddRow(g, {}, last_);

        g = AddGroup(nullptr, -1, 1);
        g->setTitle(QStringLiteral("Information"));
        info_ = new QPlainTextEdit(g);
        info_->setObjectName(QStringLiteral("memoSkinInfo"));
        info_->setReadOnly(true);
        info_->setFixedHeight(96);
        AddRow(g, {}, info_);

        g = AddGroup("gbSkinCB", 211, 1);
        alpha_ = AddTrack(
            g, "tbSkinCBAlpha", Text(212), TConfigArea::SkinColorBlend, 0, 255, 32,
            [](const TKConfig& c) { return int(c.SkinColorBlend.Strength); },
            [](TKConfig& c, int v) { c.SkinColorBlend.Strength = static_cast<uint8_t>(v); });
        NameLabel(alpha_, "lblSkinCBAlpha");
        color_ = new QPushButton(g);
        color_->setObjectName(QStringLiteral("shapeSkinCBColor"));
        color_->setFixedSize(64, 24);
        AddRow(g, Text(213), color_);
        NameLabel(color_, "lblSkinCBColor");
        // The load step shows the configured colour on the button; there is no check step; the
        // store step writes blend_ back as an RGB colour.
        AddBinding({color_,
                    TConfigArea::SkinColorBlend,
                    Text(213),
                    [this] { SetColor(toQColor(Config->SkinColorBlend.Color)); },
                    {},
                    [this] {
                        Config->SkinColorBlend.Color =
                            RGBColor(static_cast<uint8_t>(blend_.red()), static_cast<uint8_t>(blend_.green()),
                                     static_cast<uint8_t>(blend_.blue()));
                    }});
        FinishColumns();

        connect(skins_, &QListWidget::currentTextChanged, this, [this](const QString& name) { Choose(name); });
        connect(alpha_, &QSlider::valueChanged, this, [this] { BlendChanged(); });
        connect(color_, &QPushButton::clicked, this, [this] {
            // A cancelled dialog returns an invalid colour, which changes nothing.
            const QColor chosen = QColorDialog::getColor(blend_, this, QStringLiteral("Skin colour blend"));
            if (chosen.isValid()) {
                SetColor(chosen);
                BlendChanged();
            }
        });
        // Runs last, once every widget and binding exists.
        Load();
    }

    void Load() override
    {
        // The quiet refill does not call Choose, so the information box is cleared here by hand.
        fillQuietly(skins_, ListSkinNames(), ansiText(Config->Skin));
        info_->clear();
        TConfigPageWidget::Load();
        ShowLastSkin();
    }

    void ShowLastSkin()
    {
        // Fills the configured skin name into a text from the current language.
        last_->setText(QString::fromStdU16String(WideFormat(Language.Texts[130], AnsiToUtf16(Config->Skin))));
    }

private:
    void Choose(const QString& name)
    {
        if (name.isEmpty())
            return;
        info_->clear();
        // The ANSI name is cut to 60 characters; a longer name is looked up and stored by its
        // first 60.
        const std::string skin = ansiOf(name).substr(0, 60);
        // The default skin has fixed text and no file is read for it.
        if (skin == kDefaultSkinName) {
            info_->setPlainText(QStringLiteral("Base Kolvarin Skin (default)\nby the Kolvarin developers\n"
                                               "https://www.kolvarin.org/\ninfo@kolvarin.org"));
        } else {
            QStringList lines;
            for (const std::u16string& line : ReadSkinInfo(skin, form_.Zip))
                lines << QString::fromStdU16String(line);
            info_->setPlainText(lines.join(QLatin1Char('\n')));
        }
        info_->moveCursor(QTextCursor::Start);
        // The choice is recorded even when its description could not be read.
        form_.SelectedSkinName = skin;
        form_.UpdateApplyButton();
    }

    // A new blend re-applies the current skin unless another was chosen.
    void BlendChanged()
    {
        if (Loading())
            return;
        // When no other skin was chosen, the configured skin is chosen again, so Apply loads it
        // with the new blend.
        if (form_.SelectedSkinName.empty())
            form_.SelectedSkinName = Config->Skin;
        form_.UpdateApplyButton();
    }

    void SetColor(const QColor& color)
    {
        // blend_ is what the binding's store step writes; the style sheet only shows it.
        blend_ = color;
        color_->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid #343A46; border-radius: 4px;").arg(color.name()));
    }

    TfrmConfig& form_;
    QListWidget* skins_;
    QLabel* last_;
    QPlainTextEdit* info_;
    QSlider* alpha_;
    QPushButton* color_;
    QColor blend_;
};

class TLanguagePage : public TConfigPageWidget {
public:
    TLanguagePage(MarkFunction mark, TfrmConfig& form)
        : TConfigPageWidget(TConfigPage::Languages, std::move(mark)), form_(form)
    {
        QGroupBox* g = AddGroup("gbLanguages", 210);
        list_ = new QListWidget(g);
        list_->setObjectName(QStringLiteral("lbLanguages"));
        list_->setMinimumHeight(220);
        AddRow(g, {}, list_);
        last_ = new QLabel(g);
        last_->setObjectName(QStringLiteral("lblLastLanguage"));
        AddRow(g, {}, last_);
        auto* save = new QPushButton(QStringLiteral("Save current language to XML..."), g);
        save->setObjectName(QStringLiteral("pmiCurrentLanguageSaveToXML"));
        AddRow(g, {}, save);
        FinishColumns();
        connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) { Choose(name); });
        connect(save, &QPushButton::clicked, this, [this] { SaveCurrent(); });
        Load();
    }

    void Load() override
    {
        // The setting "english" is shown as the "english[default]" row.
        fillQuietly(list_, ListLanguageNames(),
                    ansiText(Config->Language == "english" ? "english[default]" : Config->Language));
        last_->setText(QString::fromStdU16String(WideFormat(Language.Texts[131], AnsiToUtf16(Config->Language))));
    }

    // Ignores which areas are being checked; only a chosen, non-default language whose file is
    // missing or does not parse gives an error, attached to the list.
    void Validate(const TConfigAreas&, std::vector<TFieldError>& errors) const override
    {
        const std::string& name = form_.SelectedLanguageName;
        if (!name.empty() && name != "english[default]" && !IsLanguageFileReadable(LanguageFileOf(name)))
            errors.push_back({list_, QStringLiteral("Languages: the file of \"%1\" is damaged or missing; "
                                                    "the language stays as it is.")
                                         .arg(ansiText(name))});
    }

private:
    void Choose(const QString& name)
    {
        if (name.isEmpty())
            return;
        form_.SelectedLanguageName = ansiOf(name);
        form_.UpdateApplyButton();
    }

    void SaveCurrent()
    {
        const std::optional<std::u16string> file =
            shell::Dialogs().current().saveFile(this, {.caption = u"Save current language",
                                                       .folder = FileNameToUtf16(LanguageFolder()),
                                                       .filter = u"Kolvarin XML Language file (*.klang)"});
        if (!file || file->empty())
            return;
        std::u16string chosen = *file;
        // The check ignores case, so "de.KLANG" is kept as it is and "de" becomes "de.klang".
        if (!WideLowerCase(chosen).ends_with(u".klang"))
            chosen += u".klang";
        const QString name = QString::fromStdU16String(chosen);
        // A failed save is reported in a message and not passed on.
        try {
            SaveLanguageFile(Language, Utf16ToFileName(chosen));
            form_.Message(QStringLiteral("Language saved to:\r\n") + name);
        } catch (const std::exception& e) {
            form_.Message(
                QStringLiteral("The language could not be saved to %1: %2").arg(name, QString::fromUtf8(e.what())));
        }
    }

    TfrmConfig& form_;
    QListWidget* list_;
    QLabel* last_;
};

} // namespace

TConfigPageWidget* CreateSkinConfigPage(TConfigPage page, TConfigPageWidget::MarkFunction mark, TfrmConfig& form)
{
    // Any page other than Skins gets the language page.
    if (page == TConfigPage::Skins)
        return new TSkinPage(std::move(mark), form);
    return new TLanguagePage(std::move(mark), form);
}

} // namespace kolvarin
