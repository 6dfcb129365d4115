/*
 * Keeps one window's status label, progress and volume pairs, mute box and time digits in step
 * with the skin's element records. It paints through the Skin* routines only while a skin is
 * loaded; otherwise it just updates the records, which PaintBars later draws. Each setter writes a
 * bar and its seek bar together, so whichever one the skin shows is right. The label and time
 * texts are exposed as accessible names and announced only when they differ. BeginDrag and EndDrag
 * only set a flag and keep the status text; callers check Dragging().
 */
#include "skin/ktransportpanel.h"

#include <QAccessible>

#include "skin/kskinelements.h"

namespace kolvarin {

namespace {

// A reader hears the label's new text.
void AnnounceName(QWidget& label)
{
    // With no assistive client active, no event is built.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void TKTransportPanel::BindLabels()
{
    // The names are lambdas, so a reader always gets the current text without rebinding.
    imgScrolllabel_.SetAccess({.Role = TKRole::Label, .Name = [this] { return label_.Text; }});
    imgTime_.SetAccess({.Role = TKRole::Label, .Name = [this] { return timeText_; }});
}

std::u16string TKTransportPanel::TimeText(const std::array<int, 6>& digits, bool negative)
{
    std::u16string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // With digits {-1,1,0,2,0,3} and negative set, the loop builds " 1:02:03". The leading
        // blank is trimmed, giving "-1:02:03". All blanks give an empty string, with no sign.
        if (i == 2 || i == 4)
            text += u':';
        // Any value outside 0..9, not only -1, is shown as a blank.
        text += digits[i] >= 0 && digits[i] <= 9 ? char16_t(u'0' + digits[i]) : u' ';
    }
    // Blank leading digits and the colons after them are not read.
    const size_t first = text.find_first_not_of(u" :");
    if (first == std::u16string::npos)
        return {};
    return (negative ? u"-" : u"") + text.substr(first);
}

void TKTransportPanel::ShowStatus(const std::u16string& text)
{
    // Comparing before assigning keeps an unchanged status from being announced again; the label
    // is still repainted.
    const bool changed = label_.Text != text;
    label_.Text = text;
    if (changed)
        AnnounceName(imgScrolllabel_);
    if (skin_.Loaded)
        SkinScrollLabelPaint(skin_, imgScrolllabel_, imgScrollabelBackground_, labelBackground_, label_);
}

void TKTransportPanel::RestartScroll() { SkinScrollLabelSetText(skin_, label_); }

bool TKTransportPanel::ScrollStep()
{
    // Without a skin, or with text that does not move, nothing is painted and false is returned.
    if (!skin_.Loaded || !SkinScrollLabelMoves(label_))
        return false;
    SkinScrollLabelPaint(skin_, imgScrolllabel_, imgScrollabelBackground_, labelBackground_, label_);
    return true;
}

void TKTransportPanel::SetProgressRange(int tag, bool enabled, int64_t max)
{
    // Min is always 0. The tag goes to the bar and to the seek bar's thumb, the two controls whose
    // Tag -1 the bind routines treat as disabled.
    progressBar_.Min = progressSeekBar_.Min = 0;
    progressBar_.Max = progressSeekBar_.Max = max;
    progressBar_.Enabled = progressSeekBar_.Enabled = enabled;
    imgProgressBar_.Tag = tag;
    imgProgressSeekbarBar_.Tag = tag;
}

void TKTransportPanel::ShowProgress(bool enabled, int64_t position)
{
    // The values are stored even without a skin, so PaintBars can show them once one is applied.
    progressBar_.Value = progressSeekBar_.Value = position;
    progressBar_.Enabled = progressSeekBar_.Enabled = enabled;
    PaintProgress();
}

void TKTransportPanel::ShowVolume(const TKPanelValue& volume)
{
    volume_.Min = volumeSeekBar_.Min = volume.Min;
    volume_.Max = volumeSeekBar_.Max = volume.Max;
    volume_.Value = volumeSeekBar_.Value = volume.Value;
    PaintVolume();
}

void TKTransportPanel::SetVolumeEnabled(bool enabled) { volume_.Enabled = volumeSeekBar_.Enabled = enabled; }

TKPanelValue TKTransportPanel::Volume() const
{
    // Both controls normally hold the same values, but an accessible SetValue changes only one
    // element, so the one the skin shows is the one read.
    if (volumeSeekBar_.Visible)
        return {volumeSeekBar_.Min, volumeSeekBar_.Max, volumeSeekBar_.Value};
    return {volume_.Min, volume_.Max, volume_.Value};
}

double TKTransportPanel::VolumePercent() const
{
    return volumeSeekBar_.Visible ? SkinSeekBarPercent(volumeSeekBar_) : SkinBarPercent(volume_);
}

void TKTransportPanel::ShowMute(bool on)
{
    mute_.State = on ? 3 : 1;
    // Tag is what the box's accessible Checked flag reads (Tag != 0), so it is kept in step with
    // the element's state.
    imgMuteCheckbox_.Tag = on ? 1 : 0;
    SkinSetCheckboxState(skin_, imgMuteCheckbox_, mute_);
}

void TKTransportPanel::ShowTime(const std::array<int, 6>& digits, bool negative)
{
    if (skin_.Loaded)
        SkinPaintTime(skin_, imgTime_, time_, digits, negative);
    // The text is rebuilt even without a skin, so a reader still gets the time; the announcement
    // is made only when it changes.
    if (std::u16string text = TimeText(digits, negative); text != timeText_) {
        timeText_ = std::move(text);
        AnnounceName(imgTime_);
    }
}

void TKTransportPanel::PaintBars()
{
    PaintProgress();
    PaintVolume();
}

void TKTransportPanel::BeginDrag(const std::u16string& status)
{
    dragging_ = true;
    savedStatus_ = status;
}

std::u16string TKTransportPanel::EndDrag()
{
    dragging_ = false;
    return savedStatus_;
}

void TKTransportPanel::PaintProgress()
{
    // Without a loaded skin, only the records change.
    if (!skin_.Loaded)
        return;
    SkinPaintBar(skin_, imgProgressBar_, progressBar_);
    SkinPlaceSeekBarThumb(skin_, imgProgressSeekbarBackground_, imgProgressSeekbarBar_, progressSeekBar_);
}

void TKTransportPanel::PaintVolume()
{
    if (!skin_.Loaded)
        return;
    SkinPaintBar(skin_, imgVolume_, volume_);
    SkinPlaceSeekBarThumb(skin_, imgVolumeSeekbarBackground_, imgVolumeSeekbarBar_, volumeSeekBar_);
}

} // namespace kolvarin
