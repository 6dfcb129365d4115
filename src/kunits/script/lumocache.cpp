/*
 * Writes a compiled script image, with its natives, imports and output blocks, to a cache file and
 * reads it back. The file is a header (magic "LSCF", kCacheVersion, a key from CacheKey and a
 * packing flag) followed by the body, either raw or as one ap32-packed block preceded by its
 * length. WriteBody and ReadBody must stay in step: eleven 32-bit count words, then the code bytes
 * and each table in the same order, with every text stored as its length followed by its bytes.
 * ReadCacheFile writes into out only when every check passes.
 */
#include "script/lumocache.h"

#include <algorithm>
#include <cstring>

#include "script/lumoap32.h"
#include "script/lumobytes.h"
#include "script/lumosupport.h"

namespace kolvarin::script {

namespace {

using Writer = ByteWriter<std::vector<uint8_t>>;

// A text is its byte count and its bytes.
void PutText(Writer& w, const std::string& s)
{
    // The length is stored in 32 bits.
    w.U32(uint32_t(s.size()));
    w.Bytes(s);
}

bool GetView(ByteReader& r, std::string_view& s)
{
    uint32_t n;
    return r.U32(n) && r.View(n, s);
}

bool GetText(ByteReader& r, std::string& s)
{
    std::string_view b;
    if (!GetView(r, b))
        return false;
    s.assign(b);
    return true;
}

// A label or fix-up target, as a name of the image's table.
bool GetName(ByteReader& r, TNameTable& names, TName& name)
{
    std::string_view b;
    if (!GetView(r, b))
        return false;
    // Interned into the image's own table, so equal texts become one name.
    name = names.Intern(b);
    return true;
}

void WriteBody(Writer& w, const TCacheContent& c)
{
    const TCodeImage& image = c.image;
    // The zero area is not written, only its size; the reader fills it with zeros. With 1000 code
    // bytes and a 200-byte zero area, 800 bytes are written.
    uint32_t codeLength = uint32_t(image.code.size() - image.zeroAreaSize);
    // Eleven words; the last two are read back into a reserved variable and not checked.
    for (uint32_t v : {codeLength, image.zeroAreaSize, uint32_t(image.publicFunctions.size()),
                       uint32_t(image.publicVariables.size()), uint32_t(image.labels.size()),
                       uint32_t(image.fixups.size()), uint32_t(c.natives.size()), uint32_t(c.imports.size()),
                       uint32_t(c.outputBlocks.size()), 0xFFFFFFFFu, 0xFFFFFFFFu})
        w.U32(v);
    w.Bytes(image.code.data(), codeLength);
    // Functions first, then variables, each as a name and a 32-bit address.
    for (const auto* table : {&image.publicFunctions, &image.publicVariables})
        for (const TPublicEntry& p : *table) {
            PutText(w, p.name);
            w.U32(p.address);
        }
    for (const TLabel& l : image.labels) {
        PutText(w, image.names.Text(l.name));
        w.U32(uint32_t(l.offset));
    }
    for (const TFixup& f : image.fixups) {
        // A fixup is its kind byte, target name, position and addend; the addend is stored as
        // 32-bit two's complement.
        w.U8(uint8_t(f.kind));
        PutText(w, image.names.Text(f.target));
        w.U32(f.position);
        w.U32(uint32_t(f.addend));
    }
    for (const TNativeEntry& n : c.natives) {
        PutText(w, n.name);
        PutText(w, n.linkName);
    }
    // Four texts per import, in the order ReadBody expects.
    for (const TImportEntry& i : c.imports)
        for (const std::string* s : {&i.name, &i.linkName, &i.libraryName, &i.exportName})
            PutText(w, *s);
    for (const std::string& b : c.outputBlocks)
        PutText(w, b);
}

// Smallest size of one record of each table, to test counts before sizing.
constexpr uint64_t kPublicRecord = 8, kLabelRecord = 8, kFixupRecord = 13, kNativeRecord = 8, kImportRecord = 16,
                   kBlockRecord = 4;

TCacheError ReadBody(ByteReader& r, const std::vector<TNativeEntry>& registered, TCacheContent& c)
{
    uint32_t codeLength, zeroArea, functions, variables, labels, fixups, natives, imports, blocks, reserved;
    for (uint32_t* v : {&codeLength, &zeroArea, &functions, &variables, &labels, &fixups, &natives, &imports, &blocks,
                        &reserved, &reserved})
        if (!r.U32(*v))
            return TCacheError::Truncated;
    // Summed in 64 bits, so counts near 2^32 cannot overflow. For example, 10 labels and 2 fixups
    // need at least 80 + 26 = 106 bytes.
    uint64_t records = kPublicRecord * (uint64_t(functions) + variables) + kLabelRecord * labels +
                       kFixupRecord * fixups + kNativeRecord * natives + kImportRecord * imports +
                       kBlockRecord * blocks;
    // Checked before any resize, so a huge count in a short file allocates nothing.
    if (uint64_t(codeLength) + records > r.Remaining())
        return TCacheError::Truncated;
    // Code plus zero area is capped by kMaxCacheSize and reported as Truncated.
    if (uint64_t(codeLength) + zeroArea > kMaxCacheSize)
        return TCacheError::Truncated;
    // The stored natives must match the registered ones in number; their names are matched below.
    if (natives != registered.size())
        return TCacheError::NativeCount;
    const uint64_t total = uint64_t(codeLength) + zeroArea;

    std::span<const uint8_t> code;
    // Cannot fail: codeLength was already checked against the remaining bytes.
    r.View(codeLength, code);
    TCodeImage& image = c.image;
    image.code.assign(code.begin(), code.end());
    image.code.resize(total, 0);
    image.zeroAreaSize = zeroArea;

    // A function starts inside the code; a variable may end the image.
    auto readPublics = [&](std::vector<TPublicEntry>& table, uint32_t count, uint64_t end) {
        table.resize(count);
        for (TPublicEntry& p : table) {
            if (!GetText(r, p.name) || !r.U32(p.address))
                return TCacheError::Truncated;
            if (p.address >= end)
                return TCacheError::BadPosition;
        }
        return TCacheError::None;
    };
    if (auto e = readPublics(image.publicFunctions, functions, codeLength); e != TCacheError::None)
        return e;
    if (auto e = readPublics(image.publicVariables, variables, total + 1); e != TCacheError::None)
        return e;
    image.labels.resize(labels);
    for (TLabel& l : image.labels) {
        uint32_t offset;
        if (!GetName(r, image.names, l.name) || !r.U32(offset))
            return TCacheError::Truncated;
        l.offset = int32_t(offset);
        // A label may sit at the end of the image; an offset of 2^31 or more turns negative and is
        // rejected.
        if (l.offset < 0 || uint64_t(l.offset) > total)
            return TCacheError::BadPosition;
    }
    image.fixups.resize(fixups);
    for (TFixup& f : image.fixups) {
        uint8_t kind;
        uint32_t addend;
        if (!r.U8(kind) || !GetName(r, image.names, f.target) || !r.U32(f.position) || !r.U32(addend))
            return TCacheError::Truncated;
        // A fixup patches 4 bytes that must lie in the stored code, not the zero area: position +
        // 4 ≤ codeLength.
        if (kind > uint8_t(FixupKind::Engine) || uint64_t(f.position) + 4 > codeLength)
            return TCacheError::BadPosition;
        f.kind = FixupKind(kind);
        f.addend = int32_t(addend);
    }
    // Starts from the registered list; the file only supplies link names, matched by name, and an
    // unregistered name fails.
    c.natives = registered;
    for (uint32_t k = 0; k < natives; ++k) {
        std::string name, link;
        if (!GetText(r, name) || !GetText(r, link))
            return TCacheError::Truncated;
        auto it =
            std::find_if(c.natives.begin(), c.natives.end(), [&](const TNativeEntry& n) { return n.name == name; });
        if (it == c.natives.end())
            return TCacheError::UnknownNative;
        it->linkName = link;
    }
    c.imports.resize(imports);
    for (TImportEntry& i : c.imports)
        for (std::string* s : {&i.name, &i.linkName, &i.libraryName, &i.exportName})
            if (!GetText(r, *s))
                return TCacheError::Truncated;
    c.outputBlocks.resize(blocks);
    for (std::string& b : c.outputBlocks)
        if (!GetText(r, b))
            return TCacheError::Truncated;
    // Any byte left after the last table fails the read.
    return r.Remaining() ? TCacheError::TrailingBytes : TCacheError::None;
}

} // namespace

uint32_t CacheKey(uint32_t sourceCrc, std::string_view source, bool alignment, bool breakpoint)
{
    // Alignment on with breakpoints off keys on the source CRC alone; every other combination
    // hashes the source with an option suffix, so each option pair has its own key.
    if (alignment && !breakpoint)
        return sourceCrc;
    std::string keyed(source);
    // The length-9 constructor keeps the leading NUL, which a C-string literal would end at.
    keyed += std::string("\0options:", 9);
    keyed += alignment ? 'A' : 'a';
    keyed += breakpoint ? 'B' : 'b';
    return Crc32(keyed);
}

std::vector<uint8_t> WriteCacheFile(const TCacheContent& content, uint32_t key, bool pack)
{
    // Magic, version, key, packing flag and the packed size.
    std::vector<uint8_t> bytes;
    // 17 bytes: 4 magic + 4 version + 4 key + 1 flag + 4 packed length.
    bytes.reserve(17);
    Writer file(bytes);
    file.Bytes("LSCF");
    file.U32(kCacheVersion);
    file.U32(key);
    file.U8(pack ? 1 : 0);
    if (!pack) {
        // Unpacked: the body follows the flag directly, with no length.
        WriteBody(file, content);
        return bytes;
    }
    std::vector<uint8_t> bodyBytes;
    Writer body(bodyBytes);
    WriteBody(body, content);
    // The whole body is built first so it can be packed as one block, written after its length.
    std::vector<uint8_t> packed = ap32::Pack(bodyBytes);
    file.U32(uint32_t(packed.size()));
    file.Bytes(packed.data(), packed.size());
    return bytes;
}

TCacheError ReadCacheFile(std::span<const uint8_t> file, uint32_t key, const std::vector<TNativeEntry>& registered,
                          TCacheContent& out)
{
    ByteReader r(file);
    std::span<const uint8_t> magic;
    uint32_t version, storedKey;
    uint8_t packed;
    // The checks run in file order, which decides which error a damaged file reports.
    if (!r.View(4, magic) || std::memcmp(magic.data(), "LSCF", 4) != 0)
        return TCacheError::BadMagic;
    if (!r.U32(version) || version != kCacheVersion)
        return TCacheError::BadVersion;
    // A different key means the cache belongs to other source text or other options.
    if (!r.U32(storedKey) || storedKey != key)
        return TCacheError::OtherSource;
    if (!r.U8(packed))
        return TCacheError::Truncated;
    if (packed > 1)
        return TCacheError::BadFlag;
    TCacheContent content;
    TCacheError error;
    if (packed == 1) {
        uint32_t packedLength;
        std::span<const uint8_t> block;
        if (!r.U32(packedLength) || !r.View(packedLength, block))
            return TCacheError::Truncated;
        std::vector<uint8_t> body;
        // Unpacking is bounded by kMaxCacheSize.
        if (ap32::Unpack(block, body, kMaxCacheSize) != ap32::Ap32Error::None)
            return TCacheError::Unpack;
        ByteReader bodyReader(body);
        error = ReadBody(bodyReader, registered, content);
        // Bytes after the packed block are rejected as well; ReadBody saw only the unpacked body.
        if (error == TCacheError::None && r.Remaining())
            error = TCacheError::TrailingBytes;
    } else {
        // Unpacked: ReadBody reads the rest of the file and checks for trailing bytes itself.
        error = ReadBody(r, registered, content);
    }
    // On any error out is left untouched.
    if (error == TCacheError::None)
        out = std::move(content);
    return error;
}

} // namespace kolvarin::script
