// One line of markup: text runs and tags (HTMLDrawEx).

#include <algorithm>

#include "base/bounds.h"
#include "codepage/codepage.h"
#include "gdi/textdraw.h"
#include "htmllist/gradient.h"
#include "htmllist/htmllayout_p.h"
#include "htmllist/markuptext_p.h"

namespace kolvarin::markup {

using codepage::AnsiToUtf16;

namespace {

// Runs sit on the bottom of one line with tabs expanded. The external leading is counted when
// measuring, and drawRun masks it out when drawing.
constexpr unsigned RunFormat = gdi::DT_BOTTOM | gdi::DT_SINGLELINE | gdi::DT_EXPANDTABS | gdi::DT_EXTERNALLEADING;
constexpr int BulletStep = 12;

// Without word wrap, a run that passes the right edge is cut with an ellipsis instead of moving to
// a new line.
unsigned runFormat(const Context& context)
{
    return context.args.WordWrap ? RunFormat : RunFormat | gdi::DT_END_ELLIPSIS;
}

// The run's width and height (external leading included).
gdi::Size measure(Context& context, const std::u16string& text)
{
    // With DT_CALCRECT, DrawText only fills box; the width is read from box and the height from
    // the return value.
    gdi::Rect box;
    const int height = gdi::DrawText(context.canvas, text, box, runFormat(context) | gdi::DT_CALCRECT);
    return {box.width(), height};
}

// Stripped grows only while context.collectText is set; calls made without it leave the plain text
// alone.
void collect(Context& context, std::string_view text)
{
    if (context.collectText)
        context.result.Stripped.append(text);
}

// anchorOpen has already counted the current anchor, so its 0-based number is anchorCount - 1:
// FocusAnchor 0 matches while anchorCount is 1.
bool isFocused(const LineState& line)
{
    return line.args().FocusAnchor >= 0 && line.args().FocusAnchor + 1 == line.state().anchorCount;
}

// The red zigzag under a run marked as an error.
void drawErrorMark(gdi::Canvas& canvas, int left, int right, int bottom)
{
    // x starts at left rounded down to even and alternates between bottom - 1 and bottom + 1 every
    // 2 pixels. For left 7 and right 12 the points are (6, b-1), (8, b+1), (10, b-1), (12, b+1).
    canvas.pen = gdi::Pen{gdi::PenStyle::Solid, ColorToRGB(clRed)};
    int x = left & ~1;
    bool up = true;
    canvas.moveTo(x, bottom - 1);
    while (x < right) {
        x += 2;
        up = !up;
        canvas.lineTo(x, up ? bottom - 1 : bottom + 1);
    }
}

void drawRun(LineState& line, const std::u16string& text, int width)
{
    Context& context = line.context;
    MarkupState& state = line.state();
    const LineGeometry& g = line.geometry;
    // Superscript raises the run's bottom and subscript lowers it by the extra room the line keeps
    // for them, a quarter of the tallest such run (set in textRun).
    int bottom = g.textBottom - g.textOffset;
    if (state.superscript)
        bottom -= g.superscriptExtra;
    if (state.subscript)
        bottom += g.subscriptExtra;
    const unsigned format = runFormat(context) & ~gdi::DT_EXTERNALLEADING;
    // The shadow copy goes down first, offset right and down in ShadowColor. ApplyState then
    // restores the run's own colour and brush before the real text is drawn on top.
    if (state.shadow) {
        const int offset = line.args().ShadowOffset;
        gdi::Rect shadow{line.x + offset, g.top + offset, line.args().Rect.right + offset, bottom + offset};
        context.canvas.font.color = ColorToRGB(line.args().ShadowColor);
        gdi::DrawText(context.canvas, text, shadow, format);
        ApplyState(context);
    }
    gdi::Rect box{line.x, g.top, line.args().Rect.right, bottom};
    gdi::DrawText(context.canvas, text, box, format);
    // The focused anchor's value is taken only while one of its runs is drawn, so it stays empty
    // in passes that draw nothing.
    if (state.inAnchor && isFocused(line))
        context.result.FocusAnchor = state.anchor;
    if (state.errorMark)
        drawErrorMark(context.canvas, line.x, line.x + width, bottom);
}

// A text run; false when it does not fit and ends the line before it.
bool textRun(LineState& line, std::string_view run)
{
    Context& context = line.context;
    MarkupState& state = line.state();
    // The shown text, not the raw run, is what Stripped receives. It is turned into UTF-16 from
    // the 8-bit code page before it is measured.
    const std::string shown = RunText(run);
    const std::u16string wide = AnsiToUtf16(shown);
    // The state is applied first, so the run is measured in its own font.
    ApplyState(context);
    const gdi::Size size = measure(context, wide);
    // A 16-pixel subscript run makes subscriptExtra at least 4.
    if (state.subscript)
        line.out.subscriptExtra = std::max(line.out.subscriptExtra, size.cy / 4);
    if (state.superscript)
        line.out.superscriptExtra = std::max(line.out.superscriptExtra, size.cy / 4);
    line.out.height = std::max(line.out.height, size.cy);
    // Hidden text still raises the line's height and goes into Stripped, but it takes no width and
    // is never drawn.
    if (state.hidden) {
        collect(context, shown);
        return true;
    }
    const int room = line.args().Rect.width();
    const bool fits = line.out.width + size.cx < room || size.cx >= room || line.afterWord;
    // Only the measuring pass, with word wrap on, ends a line here; other passes place every run
    // they are given.
    if (line.pass == Pass::Measure && line.args().WordWrap && !fits) {
        line.ended = true;
        return false;
    }
    collect(context, shown);
    // The hit box spans the run's width and one text height above the text bottom, so a point in
    // the line spacing above the text does not hit.
    if (line.pass == Pass::HitTest && state.inAnchor) {
        // The point must lie strictly between the text's top and its bottom.
        const int bottom = line.geometry.textBottom - line.geometry.textOffset;
        line.testAnchorHit({line.x, bottom - LineTextHeight(context) + 1, line.x + size.cx, bottom});
    }
    if (line.drawing())
        drawRun(line, wide, size.cx);
    line.x += size.cx;
    line.out.width += size.cx;
    // afterWord marks a run ending in a non-blank, so the next run is part of the same word and is
    // never split from it. trailingBlank holds one blank's width, which LayOutLine takes off, so a
    // final space does not count in the width.
    line.afterWord = !shown.empty() && shown.back() != ' ';
    line.trailingBlank = shown.empty() || shown.back() != ' ' ? 0 : measure(context, u" ").cx;
    return true;
}

// SIZE 1 to 5 picks from the table (3 gives 12); any other value is the size itself clamped to
// 1..kMaxFontSize, so 0 gives 1 and 20 gives 20.
void setFontSize(MarkupState& state, int size)
{
    static constexpr int Sizes[] = {8, 10, 12, 14, 16};
    state.font.pixelSize = 0;
    state.font.size = size >= 1 && size <= 5 ? Sizes[size - 1] : std::clamp(size, 1, kMaxFontSize);
}

// With a BGCOLORTO, the paragraph gets a gradient that reaches 2 pixels below the line; otherwise
// the line is filled solid in paragraphFrom across the full rectangle width.
void fillParagraph(LineState& line)
{
    const MarkupState& state = line.state();
    const gdi::Rect& r = line.args().Rect;
    const LineGeometry& g = line.geometry;
    gdi::Canvas& canvas = line.context.canvas;
    if (state.paragraphTo != clNone) {
        DrawGradient(canvas, state.paragraphFrom, state.paragraphTo, clNone, GradientSteps,
                     {r.left, g.top, r.right, g.bottom + 2}, true);
    } else {
        canvas.brush = gdi::Brush{gdi::BrushStyle::Solid, ColorToRGB(state.paragraphFrom)};
        canvas.fillRect({r.left, g.top, r.right, g.bottom});
    }
}

void fontTag(LineState& line, std::string_view tag, std::string_view upper)
{
    MarkupState& state = line.state();
    const bool selected = line.args().Selected;
    if (auto face = TagAttribute(tag, upper, "FACE"); face && !face->empty())
        state.font.name = AnsiToUtf16(*face);
    // The leading blank keeps this search from matching the COLOR inside BGCOLOR. On a selected
    // item both colours are ignored, so the selection colours stay.
    if (auto color = TagAttribute(tag, upper, " COLOR"); color && !selected)
        if (const TColor c = ColorFromAttribute(*color); c != clNone)
            state.fontColor = c;
    // The old brush is kept in fontSavedBrush for </FONT>. A colour that parses to clNone changes
    // nothing.
    if (auto color = TagAttribute(tag, upper, "BGCOLOR"); color && line.drawing() && !selected) {
        if (const TColor c = ColorFromAttribute(*color); c != clNone) {
            state.fontSavedBrush = state.brushColor;
            state.brushColor = c;
        }
    }
    if (auto size = TagAttribute(tag, upper, "SIZE"); size && !size->empty())
        setFontSize(state, LeadingNumber(*size));
}

void paragraphTag(LineState& line, std::string_view tag, std::string_view upper)
{
    MarkupState& state = line.state();
    // The match is by substring, with LEFT tried before RIGHT and CENTER. A value with none of
    // them keeps the current alignment but still copies it to this line.
    if (auto align = TagAttribute(tag, upper, "ALIGN")) {
        const std::string value = UpperCase(*align);
        if (value.find("LEFT") != std::string::npos)
            state.align = 0;
        else if (value.find("RIGHT") != std::string::npos)
            state.align = 1;
        else if (value.find("CENTER") != std::string::npos)
            state.align = 2;
        line.out.align = state.align;
    }
    // The indent holds for later lines until </P> resets it.
    if (auto indent = TagAttribute(tag, upper, "INDENT")) {
        state.indent = LeadingNumber(*indent);
        line.out.indent = state.indent;
    }
    // An empty BGCOLOR gives clNone and leaves the paragraph unfilled. With a gradient, the brush
    // is left as it was, because the gradient is painted directly; a solid fill also becomes the
    // brush, so runs draw on the same colour.
    if (auto color = TagAttribute(tag, upper, "BGCOLOR")) {
        const TColor from = ColorFromAttribute(*color);
        if (from == clNone)
            return;
        const auto to = TagAttribute(tag, upper, "BGCOLORTO");
        state.paragraphSavedBrush = state.brushColor;
        state.paragraphFill = true;
        state.paragraphFrom = from;
        state.paragraphTo = to ? ColorFromAttribute(*to) : clNone;
        if (state.paragraphTo == clNone)
            state.brushColor = from;
        // Only this line is filled here; LayOutLine fills the following lines while paragraphFill
        // stays set.
        if (line.drawing())
            fillParagraph(line);
    }
}

void anchorOpen(LineState& line, std::string_view tag)
{
    MarkupState& state = line.state();
    const THTMLDrawArgs& args = line.args();
    // The counter goes up first, so inside the anchor anchorCount is its 1-based number. The start
    // position is kept for the focus rectangle and HitAnchorRect when the anchor closes.
    ++state.anchorCount;
    state.anchorX = line.x;
    state.anchorY = line.geometry.top;
    state.inAnchor = true;
    state.anchor = std::string(FirstQuoted(tag));
    state.anchorSavedBrush = state.brushColor;
    state.anchorSavedFont = state.fontColor;
    // The underline and the hover colours are applied only while drawing: to every anchor, or
    // under HoverOnly to the hover anchor alone.
    const bool hover = args.HoverAnchor >= 0 && args.HoverAnchor + 1 == state.anchorCount;
    if (!(args.HoverOnly && !hover) && line.drawing()) {
        state.font.underline = true;
        if (args.HoverBkColor != clNone)
            state.brushColor = args.HoverBkColor;
        if (args.HoverColor != clNone)
            state.fontColor = args.HoverColor;
    }
    // Unless the item is selected, AnchorColor then replaces the font colour. The one exception is
    // the hover anchor under HoverOnly with a HoverColor, which keeps its hover colour.
    if (!args.Selected && !(hover && args.HoverOnly && args.HoverColor != clNone))
        state.fontColor = args.AnchorColor;
}

void anchorClose(LineState& line)
{
    Context& context = line.context;
    MarkupState& state = line.state();
    state.font.underline = false;
    state.brushColor = state.anchorSavedBrush;
    // Only a selected item gets back the colour saved at the opening tag; otherwise the colour
    // returns to the base one, so a colour set inside the anchor does not outlive it.
    state.fontColor = line.args().Selected ? state.anchorSavedFont : context.baseColor;
    // The rectangle is recorded only in the hit-test pass, for the anchor already found under the
    // point. It runs from where the anchor opened to the current x and the line's bottom.
    if (context.result.AnchorHit && context.result.HitAnchor == state.anchorCount - 1 && line.pass == Pass::HitTest)
        context.result.HitAnchorRect = {state.anchorX, state.anchorY, line.x, line.geometry.bottom};
    if (line.drawing() && isFocused(line)) {
        ApplyState(context);
        const int bottom = line.geometry.textBottom;
        context.canvas.drawFocusRect({state.anchorX - 1, bottom - LineTextHeight(context), line.x + 1, bottom});
    }
    state.inAnchor = false;
}

void bullet(LineState& line)
{
    MarkupState& state = line.state();
    // Level 2 draws its mark 12 pixels past x, starts the text 24 pixels past x and adds 24 to the
    // width.
    line.out.width += state.listLevel * BulletStep;
    line.x += (state.listLevel - 1) * BulletStep;
    // The mark needs a line of text even when no text follows it.
    line.out.height = std::max(line.out.height, LineTextHeight(line.context));
    // Outside a list the mark would stand left of the rectangle: it is left out.
    if (line.drawing() && !state.hidden && line.x >= line.args().Rect.left) {
        ApplyState(line.context);
        // The design draws byte 0xB7 of the Symbol font (a bullet) and "o";
        // here the bullet is its Unicode character in the current face.
        const std::u16string mark = state.listLevel % 2 != 0 ? u"\u2022" : u"o";
        gdi::Rect box{line.x, line.geometry.top, line.x + BulletStep, line.geometry.textBottom};
        gdi::DrawText(line.context.canvas, mark, box, gdi::DT_BOTTOM | gdi::DT_SINGLELINE | gdi::DT_NOCLIP);
    }
    line.x += BulletStep;
}

void horizontalRule(LineState& line)
{
    // A rule always ends the line and is drawn one pixel under the line's bottom, across the full
    // rectangle.
    line.ended = true;
    if (!line.drawing())
        return;
    gdi::Canvas& canvas = line.context.canvas;
    canvas.pen = gdi::Pen{gdi::PenStyle::Solid, ColorToRGB(clBlack)};
    canvas.moveTo(line.args().Rect.left, line.geometry.bottom + 1);
    canvas.lineTo(line.args().Rect.right, line.geometry.bottom + 1);
}

// An opening tag; false when it ends the line before it.
bool openingTag(LineState& line, std::string_view name, std::string_view tag, std::string_view upper)
{
    MarkupState& state = line.state();
    Context& context = line.context;
    if (name == "A") {
        anchorOpen(line, tag);
    } else if (name == "B") {
        state.font.bold = true;
    } else if (name == "BLINK") {
        // In the hidden phase the text takes the background colour, so it keeps its room but
        // cannot be seen.
        if (!line.args().BlinkVisible)
            state.fontColor = context.baseBackground;
    } else if (name == "BODY") {
        BodyTag(line, tag, upper);
    } else if (name == "BR") {
        collect(context, "\r");
        line.ended = true;
    } else if (name == "E") {
        if (line.drawing())
            state.errorMark = true;
    } else if (name == "FONT") {
        fontTag(line, tag, upper);
    } else if (name == "HI") {
        if (line.drawing()) {
            state.highlightSavedBrush = state.brushColor;
            state.highlightSavedFont = state.fontColor;
            state.brushColor = clHighlight;
            state.fontColor = clHighlightText;
        }
    } else if (name == "HR") {
        horizontalRule(line);
    } else if (name == "I") {
        state.font.italic = true;
    } else if (name == "IMG") {
        return ImageTag(line, tag, upper);
    } else if (name == "IND") {
        const auto value = TagAttribute(tag, upper, "X");
        const std::optional<int> n = value ? WholeNumber(*value) : std::nullopt;
        if (n && *n > line.out.width) {
            line.out.width = *n;
            line.x = line.args().Rect.left + *n;
        }
    } else if (name == "LI") {
        // A second LI ends the line before it, and since false makes tagAt return 0, the tag is
        // left out of out.raw.
        if (line.listItemSeen) {
            line.ended = true;
            return false;
        }
        line.listItemSeen = true;
        bullet(line);
    } else if (name == "P") {
        paragraphTag(line, tag, upper);
    } else if (name == "R") {
        if (auto angle = TagAttribute(tag, upper, "A"))
            state.font.orientation = (LeadingNumber(*angle) % 360) * 10;
    } else if (name == "S") {
        state.font.strikeout = true;
    } else if (name == "SHADE") {
        state.shadow = true;
    } else if (name == "SUB") {
        state.subscript = true;
    } else if (name == "SUP") {
        state.superscript = true;
    } else if (name == "U") {
        state.font.underline = true;
    } else if (name == "UL") {
        // UL ends the line, so the items of the list start on a new line.
        ++state.listLevel;
        line.ended = true;
    } else if (name == "Z") {
        state.hidden = true;
    }
    return true;
}

void closingTag(LineState& line, std::string_view name)
{
    MarkupState& state = line.state();
    Context& context = line.context;
    if (name == "A") {
        anchorClose(line);
    } else if (name == "B") {
        state.font.bold = false;
    } else if (name.starts_with("B")) { // BLINK and BODY
        state.fontColor = context.baseColor;
    } else if (name == "E") {
        state.errorMark = false;
    } else if (name == "FONT") {
        // The face and size always return to the base font. The colours and brush are restored
        // only outside the hit test and the selection, which matches when FONT set them.
        state.font.name = context.baseFont.name;
        state.font.size = context.baseFont.size;
        state.font.pixelSize = context.baseFont.pixelSize;
        if (line.pass != Pass::HitTest && !line.args().Selected) {
            state.fontColor = context.baseColor;
            state.brushColor = state.fontSavedBrush;
        }
    } else if (name == "HI") {
        if (line.drawing()) {
            state.brushColor = state.highlightSavedBrush;
            state.fontColor = state.highlightSavedFont;
        }
    } else if (name == "I") {
        state.font.italic = false;
    } else if (name == "LI") {
        line.ended = true;
    } else if (name == "P") {
        line.ended = true;
        if (state.paragraphFill)
            state.brushColor = state.paragraphSavedBrush;
        state.paragraphFill = false;
        state.align = 0;
        state.indent = 0;
    } else if (name == "R") {
        state.font.orientation = 0;
    } else if (name == "S") {
        state.font.strikeout = false;
    } else if (name == "SHADE") {
        state.shadow = false;
    } else if (name.starts_with("SU")) {
        state.subscript = state.superscript = false;
    } else if (name == "U") {
        state.font.underline = false;
    } else if (name == "UL") {
        if (state.listLevel > 0)
            --state.listLevel;
    } else if (name == "Z") {
        state.hidden = false;
    }
}

// The tag at the start of text; returns how much of text it takes, 0 when
// it ends the line before it.
std::size_t tagAt(LineState& line, std::string_view text)
{
    // Fewer than 3 characters cannot hold a tag, so the rest of the text is taken and ignored.
    if (text.size() < 3)
        return text.size(); // dropped
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos)
        return text.size(); // a tag without ">" ends the text
    // The name is the run of letters after "<" or "</": "<font color=x>" gives "FONT" and "</sup>"
    // gives "SUP". A tag with no letters gives an empty name, which matches no tag.
    const std::string_view tag = text.substr(0, close + 1);
    const std::string upper = UpperCase(tag);
    const bool closing = upper[1] == '/';
    std::size_t start = closing ? 2 : 1;
    std::size_t end = start;
    while (end < upper.size() && upper[end] >= 'A' && upper[end] <= 'Z')
        ++end;
    const std::string_view name = std::string_view(upper).substr(start, end - start);
    if (closing)
        closingTag(line, name);
    else if (!openingTag(line, name, tag, upper))
        return 0;
    return tag.size();
}

} // namespace

// When several runs of an anchor contain the point, each one overwrites the result, so the last
// one wins.
void LineState::testAnchorHit(const gdi::Rect& box) const
{
    const gdi::Point p = args().HitPoint;
    if (!state().inAnchor || !box.contains(p.x, p.y))
        return;
    context.result.AnchorHit = true;
    context.result.Anchor = state().anchor;
    context.result.HitAnchor = state().anchorCount - 1;
}

// The height of "gh" covers both ascender and descender in the current font.
int LineTextHeight(Context& context)
{
    ApplyState(context);
    return context.canvas.textHeight(u"gh");
}

// KeepReadable checks the text against the brush colour, or against the base background when there
// is no brush; it is skipped for selected items. A clNone brush becomes Clear style but keeps its
// old colour.
void ApplyState(Context& context)
{
    const MarkupState& state = context.state;
    context.canvas.font = state.font;
    context.canvas.font.color = ColorToRGB(state.fontColor);
    if (context.args.KeepReadable && !context.args.Selected)
        context.canvas.font.color =
            ReadableOn(context.canvas.font.color,
                       state.brushColor == clNone ? context.baseBackground : ColorToRGB(state.brushColor));
    if (state.brushColor == clNone)
        context.canvas.brush = gdi::Brush{gdi::BrushStyle::Clear, context.canvas.brush.color};
    else
        context.canvas.brush = gdi::Brush{gdi::BrushStyle::Solid, ColorToRGB(state.brushColor)};
}

// The text is cut into runs at each '<' and, with word wrap, after each blank, so every word
// carries its trailing blank: "ab cd<B>" gives "ab ", "cd" and then the tag "<B>".
void LayOutLine(Context& context, Pass pass, std::string_view text, const LineGeometry& geometry, LineLayout& out)
{
    LineState line(context, pass, geometry, out);
    line.x = geometry.x;
    out.align = context.state.align;
    out.indent = context.state.indent;
    if (line.drawing() && context.state.paragraphFill)
        fillParagraph(line);
    std::size_t pos = 0;
    while (pos < text.size() && !line.ended) {
        std::size_t end = text.find('<', pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (context.args.WordWrap)
            if (const std::size_t blank = text.substr(pos, end - pos).find(' '); blank != std::string_view::npos)
                end = pos + blank + 1;
        if (end > pos) {
            if (!textRun(line, text.substr(pos, end - pos)))
                break;
            pos = end;
            continue;
        }
        const std::size_t taken = tagAt(line, text.substr(pos));
        if (taken == 0)
            break;
        pos += taken;
    }
    // A measuring pass that took nothing still takes a whole first tag, or one character, so the
    // caller never gets a line that moves no further.
    if (pos == 0 && !text.empty() && pass == Pass::Measure) {
        // Nothing fitted: take the first tag or run anyway, so every line
        // moves the text on.
        const std::size_t close = text.find('>');
        pos = text[0] == '<' && close != std::string_view::npos ? close + 1 : 1;
    }
    out.width -= line.trailingBlank;
    // out.raw is the part of the text this line used; the rest is left for the lines after it.
    out.raw = text.substr(0, pos);
}

} // namespace kolvarin::markup
