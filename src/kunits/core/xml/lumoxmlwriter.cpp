/*
 * Serialises a TLumoXML tree to a TLumoStream as text, one item at a time, through a private
 * writer class. TLumoXML::Write clears the stream and runs the writer from the document root.
 * writeItem walks the tree recursively and hands tags to writeTag. Each output line is built in
 * line_ and sent by emit. level_ holds the indentation depth across the recursion, and failed_
 * stays set after the first failed write so that nothing more is written. The document's
 * IndentOutput, IndentText and AutoCloseEmptyTags flags decide where line breaks and indentation
 * go.
 */
#include "core/xml/lumoxml.h"
#include "core/xml/lumoxml_p.h"

namespace kolvarin {

class TLumoXMLWriter {
public:
    // level_ starts two steps below zero, so the root is written at -step and its children at 0.
    // With a step of 2, the root sits at -4+2=-2, top-level items at 0 (no spaces) and their
    // children at 2 (two spaces).
    TLumoXMLWriter(TLumoXML& doc, TLumoStream& stream, int32_t step)
        : doc_(doc), stream_(stream), step_(step), level_(-2 * int64_t(step))
    {}

    bool run()
    {
        writeItem(&doc_.Root, doc_.IndentOutput);
        // Reports false if any WriteText call failed anywhere in the tree, even when later items
        // were skipped because of it.
        return !failed_;
    }

private:
    // Always empties line_ first, so whatever an earlier emit left behind never reaches the next
    // line. Spaces are added only for a positive level, and only when both the document and the
    // caller ask for indentation.
    void startLine(bool indent)
    {
        line_.clear();
        if (doc_.IndentOutput && indent && level_ > 0)
            line_.append(static_cast<size_t>(level_), ' ');
    }

    // line_ is not cleared here: the next startLine does that. Once failed_ is set, lines are
    // still built but no longer written.
    void emit(bool lineEnd)
    {
        if (lineEnd)
            line_ += "\r\n";
        if (!failed_ && !stream_.WriteText(line_))
            failed_ = true;
    }

    void appendName(std::string_view name)
    {
        line_ += ' ';
        line_ += name;
        line_ += "=\"";
    }

    void appendParameters(const TLumoXMLTag& tag)
    {
        // A packed tag keeps its parameters in the raw parsed form, so they are walked with
        // packed::ForEach instead of Parameters().
        if (tag.packed_) {
            // Written from the parsed text without unpacking; a value that
            // the escaping would leave as it is goes over byte for byte.
            packed::ForEach(tag.packed(), [this](std::string_view name, std::string_view raw) {
                appendName(name);
                if (packed::WritesAsItStands(raw)) {
                    line_ += raw;
                } else {
                    // value_ is reused for each packed value that needs re-encoding, so only one
                    // decode buffer lives across all parameters.
                    packed::DecodeValue(raw, value_);
                    AppendXMLEncodedText(line_, value_, 0);
                }
                line_ += '"';
            });
            return;
        }
        for (const auto& p : tag.Parameters()) {
            appendName(p.Name);
            AppendXMLEncodedText(line_, p.Value, 0);
            line_ += '"';
        }
    }

    static bool holdsLineBreak(const std::u16string& text)
    {
        return text.find_first_of(u"\r\n") != std::u16string::npos;
    }

    void writeChildren(const TLumoXMLItem& item, bool indent)
    {
        for (int32_t i = 0; i < item.Count() && !failed_; ++i)
            writeItem(item.Item(i), indent);
    }

    void writeTag(TLumoXMLTag& tag, bool indent)
    {
        // A line break follows the tag only when the document indents its output and this position
        // is indented. With IndentOutput off, the whole document comes out with no line breaks.
        const bool lineEnd = doc_.IndentOutput && indent;
        // This writes back into the tag itself, which is why the tag is taken non-const: a tag
        // without children is then written as self-closing.
        if (doc_.AutoCloseEmptyTags)
            tag.IsEmptyTag = tag.Count() == 0;
        line_ += '<';
        line_ += tag.Name;
        appendParameters(tag);
        const TLumoXMLItem* first = tag.Item(0);
        const bool firstIsText = first && first->Kind() == TLumoXMLItemKind::Text;
        // There are four cases: self-closing; one text child kept inline on the same line (unless
        // IndentText is set and the text holds a line break); no children but not self-closing,
        // written as an open and close pair; and a block with the children on their own lines.
        if (tag.IsEmptyTag) {
            line_ += " />";
        } else if (tag.Count() == 1 && firstIsText &&
                   (!doc_.IndentText || !holdsLineBreak(static_cast<const TLumoXMLText*>(first)->Text))) {
            line_ += '>';
            AppendXMLEncodedText(line_, static_cast<const TLumoXMLText*>(first)->Text, 0);
            line_ += "</";
            line_ += tag.Name;
            line_ += '>';
        } else if (tag.Count() == 0) {
            line_ += "></";
            line_ += tag.Name;
            line_ += '>';
        } else {
            line_ += '>';
            // When the first child is text and text is not indented, the line end is held back so
            // that the text follows '>' directly.
            emit(lineEnd && !(firstIsText && !doc_.IndentText));
            bool anyText = false;
            for (int32_t i = 0; i < tag.Count(); ++i)
                anyText = anyText || tag.Item(i)->Kind() == TLumoXMLItemKind::Text;
            // If any child is text, children are indented only when both IndentOutput and
            // IndentText are on, so mixed content keeps its spacing.
            const bool childIndent = indent && (!anyText || (doc_.IndentOutput && doc_.IndentText));
            writeChildren(tag, childIndent);
            // The closing tag starts its own line at this tag's level, because each child's
            // writeItem has restored level_ on return.
            startLine(childIndent);
            line_ += "</";
            line_ += tag.Name;
            line_ += '>';
        }
        emit(lineEnd);
    }

    void writeRaw(const char* open, const TLumoXMLItem& item, const char* close)
    {
        line_ += open;
        line_ += static_cast<const TLumoXMLRawItem&>(item).Text;
        line_ += close;
    }

    // A null item or an earlier failure stops the recursion here. Every path below undoes the
    // level_ increase before returning.
    void writeItem(TLumoXMLItem* item, bool indent)
    {
        if (failed_ || !item)
            return;
        level_ += step_;
        startLine(indent);
        const bool lineEnd = doc_.IndentOutput && indent;
        switch (item->Kind()) {
        case TLumoXMLItemKind::Item:
            writeChildren(*item, indent);
            level_ -= step_;
            return;
        case TLumoXMLItemKind::Tag:
            writeTag(*static_cast<TLumoXMLTag*>(item), indent);
            level_ -= step_;
            return;
        case TLumoXMLItemKind::Text: {
            const auto& text = static_cast<const TLumoXMLText*>(item)->Text;
            // Without IndentText, the indentation startLine just added is dropped, so the text
            // starts at column zero.
            if (!doc_.IndentText)
                line_.clear();
            AppendXMLEncodedText(line_, text, doc_.IndentText ? static_cast<int32_t>(level_) : 0);
            emit(lineEnd);
            level_ -= step_;
            return;
        }
        case TLumoXMLItemKind::Comment: writeRaw("<!--", *item, "-->"); break;
        case TLumoXMLItemKind::Script: writeRaw("<%", *item, "%>"); break;
        case TLumoXMLItemKind::CData: writeRaw("<![CDATA[", *item, "]]>"); break;
        case TLumoXMLItemKind::DocType: writeRaw("<!DOCTYPE ", *item, ">"); break;
        case TLumoXMLItemKind::Extra: writeRaw("<!", *item, ">"); break;
        case TLumoXMLItemKind::Process: {
            const auto& tag = *static_cast<const TLumoXMLTag*>(item);
            line_ += "<?";
            line_ += tag.Name;
            appendParameters(tag);
            line_ += "?>";
            break;
        }
        }
        // Raw items and processing instructions get their own line, and then any children are
        // written one level deeper.
        emit(lineEnd);
        writeChildren(*item, indent);
        level_ -= step_;
    }

    TLumoXML& doc_;
    TLumoStream& stream_;
    const int32_t step_;
    int64_t level_;
    bool failed_ = false;
    std::string line_;
    std::u16string value_; // a packed value, decoded
};

bool TLumoXML::Write(TLumoStream& stream, int32_t indentStep)
{
    // Clearing the stream first means the output replaces whatever the stream held before.
    stream.Clear();
    return TLumoXMLWriter(*this, stream, indentStep).run();
}

} // namespace kolvarin
