/*
 * Keeps the process-wide table of filter classes and serves it through free functions and a device
 * enumerator. The table is filled with the built-in templates the first time any function reaches
 * it, and every later edit or lookup runs under its mutex. Readers get copies, so they can use
 * them after the lock is released. DevEnum turns the templates of one category into Moniker
 * objects. Binding a moniker to an object calls the template's create function; binding it to
 * storage yields a PropertyBag holding its name and class identifier.
 */
#include "media/graph/devenum.h"

#include <algorithm>
#include <deque>

#include "base/threadsafety.h"
#include "media/core/enumerators.h"
#include "media/core/uuids.h"

namespace kolvarin::media {

std::vector<FilterTemplate> BuiltinFilters(); // builtins.cpp

namespace {

struct Registry {
    // Taken alone.
    Mutex lock;
    std::deque<FilterTemplate> filters GUARDED_BY(lock); // addresses stay valid as it grows
};

// Never destroyed: a filter library's thread that the program stopped
// waiting for may still ask for framework objects while the program ends.
Registry& TheRegistry()
{
    static Registry& registry = *new Registry;
    // Function-local static initialisation runs exactly once, even with concurrent first callers.
    // The built-ins are therefore in the table before any registration or lookup that goes through
    // TheRegistry. BuiltinFilters runs while the lock is held.
    static const bool filled = [] {
        MutexLock lock(registry.lock);
        for (auto& f : BuiltinFilters())
            registry.filters.push_back(std::move(f));
        return true;
    }();
    (void)filled;
    return registry;
}

// Widens each byte into one char16_t with no decoding, so only ASCII text comes through unchanged;
// its one use here is GUID text.
std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

class PropertyBag : public ComObject<PropertyBag, IPropertyBag> {
public:
    PropertyBag(std::u16string name, const GUID& clsid) : name_(std::move(name)), clsid_(clsid) {}
    HRESULT Read(const std::u16string& name, std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        // Property names are compared exactly and case-sensitively.
        if (name == u"FriendlyName")
            *value = name_;
        else if (name == u"CLSID")
            *value = Utf16(GuidToString(clsid_));
        else
            return E_INVALIDARG;
        return S_OK;
    }

private:
    std::u16string name_;
    GUID clsid_;
};

class Moniker : public ComObject<Moniker, IMoniker> {
public:
    Moniker(std::u16string name, const GUID& clsid, std::function<ComPtr<IBaseFilter>()> create)
        : name_(std::move(name)), clsid_(clsid), create_(std::move(create))
    {}
    HRESULT BindToObject(REFIID id, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Category monikers are built with a null create function, so they can only be bound to
        // storage.
        if (!create_)
            return E_NOINTERFACE;
        ComPtr<IBaseFilter> filter = create_();
        return filter ? filter->QueryInterface(id, out) : E_OUTOFMEMORY;
    }
    HRESULT BindToStorage(REFIID id, void** out) override
    {
        // Each call builds a new bag from the moniker's stored name and class identifier.
        return MakeCom<PropertyBag>(name_, clsid_)->QueryInterface(id, out);
    }

private:
    std::u16string name_;
    GUID clsid_;
    std::function<ComPtr<IBaseFilter>()> create_;
};

struct Category {
    GUID id;
    const char16_t* name;
};
constexpr Category kCategories[] = {
    {CLSID_LegacyAmFilterCategory, u"DirectShow Filters"},
    {CLSID_AudioRendererCategory, u"Audio Renderers"},
};

class DevEnum : public ComObject<DevEnum, ICreateDevEnum> {
public:
    // The flags are ignored.
    HRESULT CreateClassEnumerator(const GUID& category, IEnumMoniker** out, uint32_t) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::vector<ComPtr<IMoniker>> list;
        // One moniker per kCategories entry. Its property bag's "CLSID" is the category identifier
        // and its "FriendlyName" is the table text.
        if (category == CLSID_ActiveMovieCategories) {
            for (const auto& c : kCategories)
                list.push_back(MakeCom<Moniker>(c.name, c.id, nullptr));
        } else {
            // RegisteredFilterClasses is sorted, so the monikers come highest merit first, with
            // registration order kept within equal merit.
            for (const auto& f : RegisteredFilterClasses())
                if (f.category == category)
                    list.push_back(MonikerFor(f));
        }
        // An empty category returns S_FALSE and leaves the output null.
        if (list.empty())
            return S_FALSE;
        *out = MakeCom<RefEnumerator<IEnumMoniker, IMoniker>>(std::move(list)).detach();
        return S_OK;
    }
};

} // namespace

// A replacement keeps the old entry's position and so its place in the order. A new class is
// appended last.
void RegisterFilterClass(FilterTemplate filter)
{
    auto& r = TheRegistry();
    MutexLock lock(r.lock);
    auto it = std::find_if(r.filters.begin(), r.filters.end(), [&](const auto& f) { return f.clsid == filter.clsid; });
    if (it != r.filters.end())
        *it = std::move(filter);
    else
        r.filters.push_back(std::move(filter));
}

bool UnregisterFilterClass(const CLSID& clsid)
{
    auto& r = TheRegistry();
    MutexLock lock(r.lock);
    auto it = std::find_if(r.filters.begin(), r.filters.end(), [&](const auto& f) { return f.clsid == clsid; });
    if (it == r.filters.end())
        return false;
    r.filters.erase(it);
    return true;
}

// The copy is made under the lock and the sort runs outside it. For the built-ins the result is
// the DirectSound renderer and the video renderer first, then the splitter and the two decoders,
// then the five MERIT_DO_NOT_USE classes.
std::vector<FilterTemplate> RegisteredFilterClasses()
{
    auto& r = TheRegistry();
    std::vector<FilterTemplate> list;
    {
        MutexLock lock(r.lock);
        list.assign(r.filters.begin(), r.filters.end());
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.merit > b.merit; });
    return list;
}

// A linear scan; the first match is returned as a copy, made while the lock is still held.
std::optional<FilterTemplate> FindFilterClass(const CLSID& clsid)
{
    auto& r = TheRegistry();
    MutexLock lock(r.lock);
    for (const auto& f : r.filters)
        if (f.clsid == clsid)
            return f;
    return std::nullopt;
}

// The moniker keeps its own copies of the name, the class identifier and the create function, so
// it does not depend on the registry entry afterwards.
ComPtr<IMoniker> MonikerFor(const FilterTemplate& filter)
{
    return MakeCom<Moniker>(filter.name, filter.clsid, filter.create);
}

ComPtr<ICreateDevEnum> MakeDeviceEnumerator() { return MakeCom<DevEnum>(); }

// Succeeds for every category with an empty list.
HRESULT DMOEnum(const GUID&, std::vector<DmoEntry>* out)
{
    if (!out)
        return E_POINTER;
    out->clear();
    return S_OK;
}

} // namespace kolvarin::media
