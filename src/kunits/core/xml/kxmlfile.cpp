/*
 * Connects the XML model to files. Loading reads the whole file and then parses it. Saving builds
 * the whole document in a memory stream with indent 2, then replaces the file atomically.
 */
#include "core/system/kfilesave.h"
#include "core/text/kfunctions.h"
#include "core/xml/kxmlfile_p.h"

#include <stdexcept>

namespace kolvarin {

bool LoadXmlFile(const std::string& fileName, TLumoXML& doc)
{
    std::string bytes;
    // The streams of the XML model hold at most 2 GiB; settings are far smaller.
    if (!ReadWholeFile(fileName, bytes, 0x7FFFFFFF))
        return false;
    // false when the file cannot be read or its bytes do not parse.
    return doc.Parse(bytes);
}

void SaveXmlFile(TLumoXML& doc, const std::string& fileName, bool ownerOnly)
{
    TLumoStream stream;
    // Throws before touching the file, so a document that cannot be built leaves the old file in
    // place.
    if (!doc.Write(stream, 2))
        throw std::runtime_error("Cannot build the document for \"" + fileName + "\"");
    SaveFileAtomically(
        fileName, std::string_view(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.GetSize())),
        ownerOnly);
}

bool XmlTextToBool(std::u16string_view text) { return StrToBool(text); }

TLumoXMLTag* AddXmlTag(TLumoXMLItem& parent, std::string name)
{
    // The new tag's unique_ptr is moved into parent.Add, which takes ownership of it.
    return parent.Add(std::make_unique<TLumoXMLTag>(std::move(name)));
}

} // namespace kolvarin
