/*
 * Keeps the named filters a graph script builds with and connects their pins. AddFilter resolves a
 * specification, an optional library-path part, a colon, then a friendly name or class identifier,
 * by walking the device enumerator's categories to the one named and then that category's filters,
 * falling back to a scan of the decoder media objects; AddBaseFilter records a filter the program
 * owns. Each entry is found again by its lower-case name, and BaseFilterOf gives the object behind
 * it, which FindPin, ConnectPins and ConnectAuto search for unconnected pins. SetFilterGraph moves
 * filters into or out of the graph, and Clear and RemoveFilter take them back out.
 */
#include "video/dynfilter.h"

#include <algorithm>

#include "core/text/kstrings.h"
#include "media/core/mediatype.h"
#include "media/core/uuids.h"
#include "media/graph/devenum.h"
#include "video/filterlibrary.h"

namespace kolvarin::video {

using namespace media;

namespace {

constexpr GUID DMOCATEGORY_VIDEO_DECODER{0x4A69B442, 0x28BE, 0x4991, {0x96, 0x9C, 0xB5, 0x00, 0xAD, 0xF5, 0xD8, 0xA8}};
constexpr GUID DMOCATEGORY_AUDIO_DECODER{0x57F2DB8B, 0xE6BB, 0x4513, {0x9D, 0x43, 0xDC, 0xD2, 0xA6, 0x59, 0x31, 0x25}};

// Lowers ASCII letters only; every other byte, including those of multi-byte UTF-8 characters,
// passes unchanged, so names compare case-insensitively only in their ASCII letters.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

// How a filter is named: optional library-path part, ":", friendly name or
// class identifier.
struct TFilterSpec {
    std::string Path; // lower case, with "/" where a script wrote "\"
    std::string Name;
    GUID Id;

    // Splits at the first colon: "codecs/lav:LAV Video" gives Path "codecs/lav" and Name "LAV
    // Video", while a spec without a colon is all Name with an empty Path. Id stays GUID_NULL
    // unless Name is a braced 38-character identifier.
    explicit TFilterSpec(const std::string& spec)
    {
        const size_t colon = spec.find(':');
        Name = colon == std::string::npos ? spec : spec.substr(colon + 1);
        if (colon != std::string::npos) {
            Path = Lower(spec.substr(0, colon));
            // Library paths here use "/": the design's turn to "\" would
            // never match a path part with a folder.
            std::replace(Path.begin(), Path.end(), '\\', '/');
        }
        Id = StrToGUIDChecked(Name);
    }
    // A candidate fits by friendly name ignoring ASCII case or, when Name parsed as an identifier,
    // by class identifier; a Path then also requires the class's recorded library path to contain
    // it, so a class with no recorded library never matches a spec with a path part.
    bool Matches(const std::u16string& name, const GUID& clsid) const
    {
        if (Lower(Narrow(name)) != Lower(Name) && !(Id != GUID_NULL && Id == clsid))
            return false;
        if (Path.empty())
            return true;
        const std::string library = Lower(GetInprocServerPath(clsid));
        return !library.empty() && library.find(Path) != std::string::npos;
    }
};

// Collects every moniker the enumerator yields, one at a time; when no enumerator can be made, or
// the call gives anything but S_OK, the list is empty.
std::vector<ComPtr<IMoniker>> MonikersOf(ICreateDevEnum* devices, const GUID& category)
{
    std::vector<ComPtr<IMoniker>> list;
    ComPtr<IEnumMoniker> e;
    if (devices->CreateClassEnumerator(category, e.put(), 0) != S_OK || !e)
        return list;
    ComPtr<IMoniker> m;
    while (e->Next(1, m.put(), nullptr) == S_OK)
        list.push_back(m);
    return list;
}

// clsid is GUID_NULL when the bag cannot be bound, has no CLSID entry, or its text does not parse;
// name keeps whatever it held when the bag cannot be bound.
void ReadBag(IMoniker* moniker, std::u16string& name, GUID& clsid)
{
    ComPtr<IPropertyBag> bag;
    std::u16string id;
    if (Succeeded(moniker->BindToStorage(IPropertyBag::iid, bag.putVoid()))) {
        bag->Read(u"FriendlyName", &name);
        bag->Read(u"CLSID", &id);
    }
    clsid = GuidFromString(Narrow(id)).value_or(GUID_NULL);
}

// The moniker of the first filter of the named category that matches.
ComPtr<IMoniker> FindDevice(const std::string& category, const TFilterSpec& spec)
{
    ComPtr<ICreateDevEnum> devices;
    if (Failed(CoCreateInstance(CLSID_SystemDeviceEnum, ICreateDevEnum::iid, devices.putVoid())))
        return {};
    // The category list is itself a category: each entry's bag gives the category's friendly name
    // and, as its CLSID, the identifier its own filters are enumerated by.
    for (auto& c : MonikersOf(devices.get(), CLSID_ActiveMovieCategories)) {
        std::u16string name;
        GUID id;
        ReadBag(c.get(), name, id);
        if (Lower(Narrow(name)) != Lower(category))
            continue;
        for (auto& f : MonikersOf(devices.get(), id)) {
            ReadBag(f.get(), name, id);
            if (spec.Matches(name, id))
                return f;
        }
        // Only the first category with the wanted name is searched; when none of its filters
        // match, the search ends empty instead of trying further categories of that name.
        break;
    }
    return {};
}

bool TypeHas(const AMMediaType& type, const GUID& id)
{
    return type.majortype == id || type.subtype == id || type.formattype == id;
}

// A part that is not an identifier matches as a case-insensitive substring of the pin name, so an
// empty part matches any pin; an identifier part matches the major, sub or format type of the
// pin's connection type, or of any type the pin offers when it has none.
bool PartMatches(IPin* pin, const std::string& part)
{
    const GUID id = StrToGUIDChecked(part);
    if (id == GUID_NULL)
        return Lower(Narrow(PinName(pin))).find(Lower(part)) != std::string::npos;
    AMMediaType connected;
    if (Succeeded(pin->ConnectionMediaType(&connected)))
        return TypeHas(connected, id);
    const auto offered = MediaTypesOf(pin);
    return std::any_of(offered.begin(), offered.end(), [&](const AMMediaType& t) { return TypeHas(t, id); });
}

// Splits at each ";" and keeps empty parts: "Video;;" gives "Video", "" and "", and an empty spec
// gives one empty part, which then matches the first free pin.
std::vector<std::string> SplitParts(const std::string& spec)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = spec.find(';', start);
        parts.push_back(spec.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Pins are taken in the order PinsOf lists them; the first without a peer wins.
ComPtr<IPin> FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    for (auto& pin : PinsOf(filter, direction))
        if (!PeerOf(pin.get()))
            return pin;
    return {};
}

} // namespace

std::string GetInprocServerPath(const CLSID& clsid) { return RegisteredLibraryOf(clsid); }

// The length check turns away any text that is not exactly 38 characters before parsing, so an
// unbraced 36-character identifier gives GUID_NULL.
GUID StrToGUIDChecked(const std::string& text)
{
    if (text.size() != 38)
        return GUID_NULL;
    return GuidFromString(text).value_or(GUID_NULL);
}

ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction, const std::string& spec)
{
    if (!filter)
        return {};
    const auto parts = SplitParts(spec);
    // Pins form the outer loop: the first free pin that matches any part wins, so the order of the
    // parts in the spec does not rank them.
    for (auto& pin : PinsOf(filter, direction)) {
        if (PeerOf(pin.get()))
            continue;
        for (const auto& part : parts)
            if (PartMatches(pin.get(), part))
                return pin;
    }
    return {};
}

int TDynFilter::IndexOfName(const std::string& name) const
{
    const std::string wanted = Lower(name);
    for (size_t i = 0; i < items_.size(); ++i)
        if (Lower(items_[i]->Name) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Each TFilter leaves its graph before the entries, and the TFilter objects with them, are
// destroyed; a program filter recorded through FilterIntf is not detached here.
void TDynFilter::Clear()
{
    for (auto& item : items_)
        if (item->Filter)
            item->Filter->SetFilterGraph(nullptr);
    items_.clear();
}

bool TDynFilter::AddFilter(const std::string& category, const std::string& spec, const std::string& alias)
{
    // The list holds the alias when one is given: that is what a duplicate
    // must be compared with.
    const std::string name = alias.empty() ? spec : alias;
    // An empty category or spec, or a name already listed, adds nothing; a spec found nowhere is
    // still appended, unusable, so its name stays taken.
    if (category.empty() || spec.empty() || IndexOfName(name) >= 0)
        return false;
    auto item = std::make_unique<TDynFilterItem>();
    item->Category = category;
    item->Name = name;
    item->Filter = std::make_unique<TFilter>(Utf8ToUtf16(name));
    const TFilterSpec parsed(spec);
    // Registered filters are tried first; only when none matches are the video and then the audio
    // decoder media objects scanned, stopping at the first category with a match.
    if (auto moniker = FindDevice(category, parsed)) {
        item->Filter->SetBaseFilter(moniker);
        item->Usable = true;
    } else {
        for (const GUID& dmoCategory : {DMOCATEGORY_VIDEO_DECODER, DMOCATEGORY_AUDIO_DECODER}) {
            std::vector<DmoEntry> dmos;
            DMOEnum(dmoCategory, &dmos);
            auto hit = std::find_if(dmos.begin(), dmos.end(),
                                    [&](const DmoEntry& d) { return parsed.Matches(d.name, d.clsid); });
            if (hit != dmos.end()) {
                // No DirectX Media Object exists on this system; the wrapper
                // would be made here.
                item->IsDmo = true;
                break;
            }
        }
    }
    // With a graph set, the new entry joins it at once, so filters added while the list is
    // attached are placed straight into the graph.
    if (graph_)
        item->Filter->SetFilterGraph(graph_);
    // Read before the move, since item is empty afterwards.
    const bool usable = item->Usable;
    items_.push_back(std::move(item));
    return usable;
}

// No category is kept and no device is looked up; the entry is usable exactly when filter is not
// null, and a null filter is still appended under its name.
bool TDynFilter::AddBaseFilter(IFilter* filter, const std::string& name)
{
    if (IndexOfName(name) >= 0)
        return false;
    auto item = std::make_unique<TDynFilterItem>();
    item->Name = name;
    item->Filter = std::make_unique<TFilter>(Utf8ToUtf16(name));
    item->FilterIntf = filter;
    item->Usable = filter != nullptr;
    const bool usable = item->Usable;
    items_.push_back(std::move(item));
    return usable;
}

// Only entries whose TFilter has a base filter join or leave; program filters are not moved here,
// and the graph is remembered so that later AddFilter calls join it.
void TDynFilter::SetFilterGraph(TFilterGraph* graph)
{
    graph_ = graph;
    for (auto& item : items_)
        if (item->Filter && item->Filter->BaseFilter())
            item->Filter->SetFilterGraph(graph);
}

TFilter* TDynFilter::GetFilter(const std::string& name)
{
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : items_[index]->Filter.get();
}

// A DMO entry gives its DmoFilter even when that is empty; otherwise the program filter's object
// comes before the TFilter's.
ComPtr<IBaseFilter> TDynFilter::BaseFilterOf(const std::string& name)
{
    const int index = IndexOfName(name);
    if (index < 0)
        return {};
    TDynFilterItem& item = *items_[index];
    if (item.IsDmo)
        return item.DmoFilter;
    if (item.FilterIntf)
        return item.FilterIntf->GetFilter();
    return item.Filter ? item.Filter->GetFilter() : nullptr;
}

ComPtr<IGraphBuilder> TDynFilter::Builder() const
{
    return graph_ ? graph_->Query<IGraphBuilder>() : ComPtr<IGraphBuilder>();
}

// Both names must be listed; each side's pin is found with its own description and direction, and
// a connection is tried only when both pins and a graph exist.
bool TDynFilter::ConnectPins(const std::string& name1, const std::string& spec1, PIN_DIRECTION direction1,
                             const std::string& name2, const std::string& spec2, PIN_DIRECTION direction2)
{
    if (IndexOfName(name1) < 0 || IndexOfName(name2) < 0)
        return false;
    auto pin1 = FindPin(BaseFilterOf(name1).get(), direction1, spec1);
    auto pin2 = FindPin(BaseFilterOf(name2).get(), direction2, spec2);
    auto builder = Builder();
    return pin1 && pin2 && builder && Succeeded(builder->Connect(pin1.get(), pin2.get()));
}

// Takes no pin descriptions: the first free output of name1 goes to the first free input of name2.
bool TDynFilter::ConnectAuto(const std::string& name1, const std::string& name2)
{
    if (IndexOfName(name1) < 0 || IndexOfName(name2) < 0)
        return false;
    auto out = FirstFreePin(BaseFilterOf(name1).get(), PINDIR_OUTPUT);
    auto in = FirstFreePin(BaseFilterOf(name2).get(), PINDIR_INPUT);
    auto builder = Builder();
    return out && in && builder && Succeeded(builder->Connect(out.get(), in.get()));
}

ComPtr<IPin> TDynFilter::GetPin(const std::string& name, PIN_DIRECTION direction, const std::string& spec)
{
    return IndexOfName(name) < 0 ? nullptr : FindPin(BaseFilterOf(name).get(), direction, spec);
}

bool TDynFilter::PinExists(const std::string& name, PIN_DIRECTION direction, const std::string& spec)
{
    return GetPin(name, direction, spec) != nullptr;
}

// Both ends of every connected pin are disconnected before the filter leaves, so no peer keeps a
// link to it.
void TDynFilter::RemoveFilter(const std::string& name)
{
    auto base = BaseFilterOf(name);
    if (!base)
        return;
    for (auto& pin : PinsOf(base.get()))
        if (auto peer = PeerOf(pin.get())) {
            peer->Disconnect();
            pin->Disconnect();
        }
    // BaseFilterOf found an object, so the name is listed and this index is within the list.
    TDynFilterItem& item = *items_[IndexOfName(name)];
    // A TFilter with a base filter leaves through SetFilterGraph; any other object is removed
    // through the builder, and only while a graph is set.
    if (item.Filter && item.Filter->BaseFilter())
        item.Filter->SetFilterGraph(nullptr);
    else if (auto builder = Builder())
        builder->RemoveFilter(base.get());
}

} // namespace kolvarin::video
