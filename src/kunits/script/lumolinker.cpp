/*
 * Patches a compiled code image into loadable bytes. ResolveFixups copies the image's code and
 * indexes labels and natives by name once. It then writes a little-endian 32-bit value at each
 * fixup position. Engine fixups get the engine value, and native fixups get an address found by
 * native name. Import fixups take an address from the resolver, and the remaining kinds take an
 * import, a native by link name, or a label. Each unresolved fixup adds an error and leaves its
 * four bytes as compiled, so the returned code keeps the image's size.
 */
#include "script/lumolinker.h"

#include <string_view>

#include "base/bytereader.h"

namespace kolvarin::script {

namespace {

constexpr int32_t kNone = -1;

// For each name, the first native whose NAME_OF is that name (empty texts
// left out when SKIPEMPTY); a text the image has no name for is never asked.
template <typename NameOf>
TNameMap<int32_t> FirstByName(const TNameTable& names, const std::vector<TNativeEntry>& table, NameOf nameOf,
                              bool skipEmpty)
{
    // Unset names read as kNone, so the Get check below keeps the earliest index when two natives
    // share a name.
    TNameMap<int32_t> first(kNone);
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string_view text = nameOf(table[i]);
        if (skipEmpty && text.empty())
            continue;
        if (std::optional<TName> name = names.Find(text); name && first.Get(*name) == kNone)
            first.At(*name) = static_cast<int32_t>(i);
    }
    return first;
}

} // namespace

std::vector<uint8_t> ResolveFixups(const TCodeImage& image, const std::vector<TNativeEntry>& natives, uint32_t base,
                                   uint32_t engine, std::vector<TLumoError>& errors, const TImportResolver& imports)
{
    std::vector<uint8_t> code = image.code;
    // Only the first label of each name counts. Labels of the empty name are never entered, so a
    // fixup aimed at the empty name cannot find a label.
    TNameMap<int32_t> labels(kNone);
    for (size_t i = 0; i < image.labels.size(); ++i) {
        const TName name = image.labels[i].name;
        if (name != kEmptyName && labels.Get(name) == kNone)
            labels.At(name) = static_cast<int32_t>(i);
    }
    const TNameMap<int32_t> linked = FirstByName(
        image.names, natives, [](const TNativeEntry& n) -> std::string_view { return n.linkName; }, true);
    const TNameMap<int32_t> byName = FirstByName(
        image.names, natives, [](const TNativeEntry& n) -> std::string_view { return n.name; }, false);
    auto put = [&code](uint32_t position, uint32_t value) { PutLe32(code.data() + position, value); };
    for (const TFixup& f : image.fixups) {
        // The sum is widened to 64 bits so a position near the top of the 32-bit range cannot wrap
        // past the check; the whole four-byte write must fit inside the code.
        if (uint64_t{f.position} + 4 > code.size()) {
            errors.push_back(TLumoError::FixupError);
            continue;
        }
        switch (f.kind) {
        case FixupKind::Engine: put(f.position, engine); break;
        case FixupKind::NativeAbsolute:
        case FixupKind::NativeRel32: {
            const int32_t index = byName.Get(f.target);
            const TNativeEntry* n = index == kNone ? nullptr : &natives[index];
            if (!n) {
                errors.push_back(TLumoError::FixupError);
            } else if (!n->address) {
                errors.push_back(TLumoError::NativeIsNull);
            } else {
                // The relative form is measured from the end of the four-byte field at its loaded
                // address. For example, native 0x1100, base 0x1000 and position 0x10 give 0x1100 -
                // 0x1010 - 4 = 0xEC.
                put(f.position,
                    f.kind == FixupKind::NativeAbsolute ? n->address : n->address - (f.position + base) - 4);
            }
            break;
        }
        case FixupKind::ImportRel32: {
            // The resolver is asked with false here and with true for the label-style kinds below;
            // without a resolver, every import fixup is an error.
            std::optional<uint32_t> address = imports ? imports(image.names.Text(f.target), false) : std::nullopt;
            if (!address || !*address) {
                errors.push_back(TLumoError::FixupError);
            } else {
                put(f.position, *address - (f.position + base) - 4);
            }
            break;
        }
        default: {
            // Label-style targets: an import or a native by its link name, else a
            // label. An absolute address becomes an offset from the base (wrapping).
            uint32_t target = 0;
            bool found = false;
            if (std::optional<uint32_t> address = imports ? imports(image.names.Text(f.target), true) : std::nullopt) {
                if (!*address) {
                    errors.push_back(TLumoError::FixupError);
                    // An import the resolver knows but gives address zero ends this fixup with an
                    // error, without trying natives or labels.
                    break;
                }
                target = *address - base;
                found = true;
            } else if (int32_t n = linked.Get(f.target); n != kNone && natives[n].address) {
                target = natives[n].address - base;
                found = true;
            }
            // Labels are consulted only when neither an import nor a native matched. Their offsets
            // are already relative to the base, like the targets computed above.
            if (int32_t l = found ? kNone : labels.Get(f.target); l != kNone) {
                target = static_cast<uint32_t>(image.labels[l].offset);
                found = true;
            }
            if (!found) {
                errors.push_back(TLumoError::FixupError);
                break;
            }
            // The signed addend is reinterpreted as unsigned, so all the arithmetic below wraps
            // modulo 2^32.
            const uint32_t addend = static_cast<uint32_t>(f.addend);
            // Relative measures from the field's start, the fallback kind from its end, and
            // Absolute adds the base back. For example, label offset 0x40, position 0x10, addend 0
            // and base 0x1000 give 0x30, 0x2C or 0x1040.
            put(f.position, f.kind == FixupKind::Relative   ? target - f.position + addend
                            : f.kind == FixupKind::Absolute ? target + addend + base
                                                            : target - f.position - 4 + addend);
            break;
        }
        }
    }
    return code;
}

} // namespace kolvarin::script
