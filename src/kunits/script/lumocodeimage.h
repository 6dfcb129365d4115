#pragma once
// The code image a compilation builds: machine code written at offsets from 0,
// the labels and fix-ups that the linker resolves, and the public functions
// and variables a host finds by name. Addresses of public entries are image
// offsets until linked. Labels and fix-up targets are names of the image's
// own table.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "script/lumonames.h"

namespace kolvarin::script {

enum class FixupKind : uint8_t {
    Relative = 0, // target - position + addend
    Absolute = 1, // target + addend + image base
    Rel32 = 2, // target - position - 4 + addend
    NativeAbsolute = 3, // the native's address
    NativeRel32 = 4, // native - (position + base) - 4
    ImportRel32 = 5, // import - (position + base) - 4
    Engine = 6, // the engine object
};

struct TLabel {
    TName name;
    int32_t offset;
};

struct TFixup {
    FixupKind kind;
    TName target;
    uint32_t position;
    int32_t addend;
};

struct TPublicEntry {
    std::string name;
    uint32_t address;
};

// Names in the tables are cut to 255 characters, as the cache file stores them.
std::string ShortName(const std::string& name);

class TCodeImage {
public:
    TNameTable names;
    std::vector<uint8_t> code;
    std::vector<TLabel> labels;
    std::vector<TFixup> fixups;
    std::vector<TPublicEntry> publicFunctions;
    std::vector<TPublicEntry> publicVariables;
    uint32_t zeroAreaSize = 0;

    uint32_t Position() const { return static_cast<uint32_t>(code.size()); }
    // One byte at a time: a vector's range insert costs more than the few
    // bytes of an instruction.
    void Byte(uint8_t b) { code.push_back(b); }
    void Bytes(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            code.push_back(b);
    }
    void Word(uint16_t w) { Bytes({static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}); }
    void DWord(uint32_t d)
    {
        Bytes({static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
               static_cast<uint8_t>(d >> 24)});
    }
    void Patch32(uint32_t position, uint32_t value);

    // The name of a label or fix-up target spelt TEXT, cut to 255 characters.
    TName Name(std::string_view text) { return names.Intern(text.substr(0, 255)); }

    void AddPublicFunction(const std::string& name, const std::string& prefix);
    void AddPublicVariable(const std::string& name, const std::string& prefix);
    void DefineLabel(TName name) { labels.push_back({name, static_cast<int32_t>(Position())}); }
    // Each records a fix-up at the current position; the caller writes the placeholder.
    void AddLabelFixup(TName name) { fixups.push_back({FixupKind::Rel32, name, Position(), 0}); }
    void AddAbsoluteFixup(TName name, int32_t addend)
    {
        fixups.push_back({FixupKind::Absolute, name, Position(), addend});
    }
    void AddNativeFixup(TName name) { fixups.push_back({FixupKind::NativeRel32, name, Position(), 0}); }
    void AddImportFixup(TName name) { fixups.push_back({FixupKind::ImportRel32, name, Position(), 0}); }
    void AddSelfFixup() { fixups.push_back({FixupKind::Engine, kEmptyName, Position(), 0}); }

    void Clear();
};

} // namespace kolvarin::script
