/*
 * Turns host declarations, optional pre-code and a script into code it can call inside the
 * engine's execution space. Compile joins runtime prototypes, host declarations, the pre-code and
 * the script into one stream and preprocesses it. It then either takes the code image from the
 * cache or runs the compiler and saves the result; Link then places the image in codeMemory_ and
 * patches its fixups. Every stage reports through Error, which maps stream lines back to file and
 * line through the line map, and any error releases the code. GetProc, Call and CallProc reach
 * public functions as offsets from codeMemory_.
 */
#include "script/lumoscript.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "script/lumocompiler.h"
#include "script/lumopreproc.h"
#include "script/lumortl.h"
#include "script/lumosupport.h"

namespace kolvarin::script {

TLumoScript::TLumoScript(const std::string& baseFolder, const std::string& subFolder)
    : space_(std::make_unique<execmem::ExecSpace>())
{
    if (!baseFolder.empty()) {
        cacheFolder_ = baseFolder;
        // A trailing separator of either kind is kept; otherwise '/' is added, so base "cache"
        // with sub "x" gives "cache/x/".
        if (cacheFolder_.back() != '\\' && cacheFolder_.back() != '/')
            cacheFolder_ += '/';
        if (!subFolder.empty())
            cacheFolder_ += subFolder + "/";
        mkdir(cacheFolder_.c_str(), 0755); // only the last level; a failure leaves the cache unused
    }
    // A small block whose address stands for this engine in compiled code.
    engineHandle_ = space_->Allocate(16);
    runtime_ = std::make_unique<TLumoRuntime>(*this);
    // The count is taken after the runtime is built, so Clear can truncate back to the runtime's
    // own host functions and drop only those added later through AddNativeFunction.
    builtinHostCount_ = space_->HostFunctionCount();
    // Starting with Clear makes a new engine match the state after any later Clear.
    Clear();
}

TLumoScript::~TLumoScript() = default;

void TLumoScript::SetLimits(uint32_t milliseconds, uint64_t instructions)
{
    space_->SetLimits(milliseconds, instructions);
}

void TLumoScript::ReleaseCode()
{
    // A codeMemory_ of 0 means no code is held, so calling this twice frees nothing twice.
    if (codeMemory_)
        space_->Free(codeMemory_);
    codeMemory_ = 0;
    codeSize_ = 0;
}

void TLumoScript::Clear()
{
    ReleaseCode();
    natives_.clear();
    imports_.clear();
    loadedLibraries_.clear();
    defines_.clear();
    lineMap_.clear();
    fileNames_.clear();
    outputBlocks_.clear();
    image_.Clear();
    source_.clear();
    fileName_.clear();
    cacheFileName_.clear();
    sourceCrc_.reset();
    outputText_.clear();
    runtime_->CloseFiles();
    space_->TruncateHostFunctions(builtinHostCount_);
}

void TLumoScript::AddNativeFunction(const std::string& name, uint32_t address)
{
    natives_.push_back({ShortName(name), "", address});
}

void TLumoScript::AddNativeFunction(const std::string& name, uint32_t argCount, execmem::ResultKind kind,
                                    execmem::HostFunction fn)
{
    // The value AddHostFunction returns becomes the native's address; its size argument counts
    // bytes of 32-bit slots, so 3 arguments give 12.
    AddNativeFunction(name, space_->AddHostFunction(name, argCount * 4, kind, std::move(fn)));
}

void TLumoScript::AddNativeDeclaration(const std::string& text) { source_ += text; }

void TLumoScript::AddDefine(const std::string& name)
{
    std::string cut = ShortName(name);
    // Names are compared after ShortName, so a second define with the same shortened name is
    // ignored.
    for (const TDefineEntry& d : defines_)
        if (d.name == cut)
            return;
    defines_.push_back({cut, "", {}});
}

void TLumoScript::AppendOutput(const std::string& text)
{
    outputText_ += text;
    if (echoOutput)
        std::cout << text;
}

void TLumoScript::OutputBlock(int32_t index)
{
    // An index outside the block list prints nothing and reports no error.
    if (index < 0 || static_cast<size_t>(index) >= outputBlocks_.size())
        return;
    // Unlike AppendOutput, echo mode sends the block only to standard output and leaves
    // outputText_ unchanged.
    if (echoOutput) {
        std::cout << outputBlocks_[index];
    } else {
        outputText_ += outputBlocks_[index];
    }
}

bool TLumoScript::Compile(const std::u16string& source, const std::string& fileName)
{
    std::string bytes;
    bytes.reserve(source.size());
    // Each UTF-16 unit keeps only its low byte: U+00E9 becomes byte 0xE9, and a unit above 0xFF
    // loses its high byte.
    for (char16_t c : source)
        bytes.push_back(static_cast<char>(c));
    return Compile(bytes, fileName);
}

bool TLumoScript::CompileFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened is compiled as empty text under its name rather than failing
    // before compile.
    if (file)
        text << file.rdbuf();
    return Compile(text.str(), fileName);
}

bool TLumoScript::Compile(const std::string& source, const std::string& fileName)
{
    // Code from an earlier compile is freed first, so a failed compile holds no code.
    ReleaseCode();
    fileName_ = ExtractFileName(fileName);
    // An empty file name leaves cacheFileName_ empty, which LoadCache and SaveCache treat as no
    // cache.
    cacheFileName_ = fileName.empty() ? std::string() : ChangeFileExt(fileName_, ".lsc");
    errorText_.clear();
    prefixLineCount_ = 0;
    std::string text;
    if (onPreCode) {
        std::string preCode;
        onPreCode(*this, preCode);
        text += preCode;
        // Newlines in the pre-code are counted so Error can tell prefix lines from script lines.
        for (char c : preCode)
            if (c == '\n')
                ++prefixLineCount_;
    }
    for (const TBuiltinNative& n : runtime_->Natives())
        AddNativeFunction(n.name, n.address);
    if (onRegisterNatives)
        onRegisterNatives(*this);
    for (const char* define : {"LumoScript", "LumoWebScript", "LS", "LWS"})
        AddDefine(define);
    // AddNativeDeclaration appends to source_, so the stream is emptied before the runtime
    // prototypes and the host's declarations go in.
    source_.clear();
    for (const std::string& prototype : runtime_->Prototypes())
        AddNativeDeclaration(prototype);
    if (onDeclareNatives)
        onDeclareNatives(*this);
    source_.reserve(source_.size() + 2 + text.size() + source.size());
    // The separator counts as one more prefix line: pre-code holding 2 newlines gives
    // prefixLineCount_ 3, which Preprocess receives.
    source_ += "\r\n";
    ++prefixLineCount_;
    source_ += text;
    source_ += source;
    TPreprocessResult preprocessed = Preprocess(source_, defines_, fileName_, prefixLineCount_);
    source_ = std::move(preprocessed.text);
    lineMap_ = std::move(preprocessed.lineMap);
    fileNames_ = std::move(preprocessed.fileNames);
    for (const TPreprocessError& e : preprocessed.errors)
        Error(TLumoError::PreprocessorError, e.line, 0);
    // The stream changed, so the CRC is dropped and SourceCrc recomputes it when next asked.
    sourceCrc_.reset();
    image_.Clear();
    // The cache is tried only when preprocessing gave no error and the breakpoint option is off; a
    // hit skips the compiler.
    const bool cached = errorText_.empty() && !breakpointOption && LoadCache();
    if (errorText_.empty() && !cached) {
        TLumoCompiler compiler(*this, image_, source_);
        compiler.CompileProgram();
    }
    errorText_ = Trim(errorText_);
    // Only freshly compiled code is saved; code taken from the cache is not written again.
    if (errorText_.empty() && !cached)
        SaveCache();
    if (errorText_.empty())
        Link();
    errorText_ = Trim(errorText_);
    if (!errorText_.empty())
        ReleaseCode();
    // Output text from any earlier run is dropped at every compile, whatever the result.
    outputText_.clear();
    return errorText_.empty();
}

void TLumoScript::Link()
{
    codeSize_ = image_.Position();
    // Even an image of size 0 asks for one byte, so Link still gets a block to place it in.
    codeMemory_ = space_->Allocate(std::max<uint32_t>(codeSize_, 1));
    if (!codeMemory_) {
        Error(TLumoError::FixupError, -1, 0); // no room for the code
        return;
    }
    std::vector<TLumoError> errors;
    // Without imports no target is one: the linker need not ask for each.
    TImportResolver imports;
    if (!imports_.empty())
        imports = [this](const std::string& target, bool byLinkName) { return ResolveImport(target, byLinkName); };
    // ResolveFixups returns the image's bytes patched for codeMemory_, the natives and the engine
    // handle; unresolved targets are appended to errors.
    std::vector<uint8_t> code = ResolveFixups(image_, natives_, codeMemory_, engineHandle_, errors, imports);
    for (TLumoError errorCode : errors)
        errorText_ += "[Link] Error: " + LumoErrorText(errorCode) + "\r\n";
    errorText_ = Trim(errorText_);
    if (!errorText_.empty())
        return;
    // The code is written and announced with CodeChanged only when linking gave no error.
    space_->Write(codeMemory_, code.data(), code.size());
    space_->CodeChanged(codeMemory_, code.size());
}

std::optional<uint32_t> TLumoScript::ResolveImport(const std::string& target, bool byLinkName)
{
    for (const TImportEntry& i : imports_) {
        // The linker looks a target up either by its link name or by its script name, as
        // byLinkName says.
        if ((byLinkName ? i.linkName : i.name) != target)
            continue;
        // An import without a library or export name resolves to address 0 instead of being
        // unknown.
        if (i.libraryName.empty() || i.exportName.empty())
            return 0;
        TDynamicLinkLibrary* library = nullptr;
        for (auto& loaded : loadedLibraries_)
            if (loaded->FileName() == i.libraryName)
                library = loaded.get();
        if (!library) {
            // A library that fails to load stays in the list, so it is tried once.
            auto loaded = std::make_unique<TDynamicLinkLibrary>(*space_, i.libraryName);
            std::vector<uint8_t> image;
            // When loading from disk fails and an archive is set, a fresh library object is loaded
            // from the archive's bytes instead.
            if (!loaded->LoadLibrary(i.libraryName) && archive && archive->ExtractFile(i.libraryName, image)) {
                loaded = std::make_unique<TDynamicLinkLibrary>(*space_, i.libraryName);
                loaded->LoadFromStream(image);
            }
            loadedLibraries_.push_back(std::move(loaded));
            library = loadedLibraries_.back().get();
        }
        return library->GetProcAddress(i.exportName);
    }
    return std::nullopt;
}

uint32_t TLumoScript::SourceCrc() const
{
    // The CRC is cached in a mutable optional; Compile and Clear reset it.
    if (!sourceCrc_)
        sourceCrc_ = Crc32(source_);
    return *sourceCrc_;
}

uint32_t TLumoScript::GetProc(const std::string& name) const
{
    if (!codeMemory_)
        return 0;
    // Both names are trimmed before the exact, case-sensitive comparison.
    std::string wanted = Trim(name);
    for (const TPublicEntry& p : image_.publicFunctions)
        if (Trim(p.name) == wanted)
            return codeMemory_ + p.address;
    return 0;
}

execmem::CallResult TLumoScript::Call(uint32_t address, std::span<const uint32_t> args, execmem::ResultKind kind)
{
    // Address 0 gives an error result without entering the execution space.
    if (!address) {
        execmem::CallResult result;
        result.error = "call of a nil address";
        return result;
    }
    return space_->Call(address, args, kind);
}

execmem::CallResult TLumoScript::CallProc(const std::string& name, std::span<const uint32_t> args,
                                          execmem::ResultKind kind)
{
    uint32_t address = GetProc(name);
    if (!address) {
        execmem::CallResult result;
        result.error = "no public function named " + name;
        return result;
    }
    return Call(address, args, kind);
}

void TLumoScript::Error(TLumoError code, int32_t line, int32_t column)
{
    std::string prefix;
    const int32_t p = prefixLineCount_;
    // Negative lines come from the linker; lines below the prefix count fall in the pre-code; the
    // rest index the line map.
    if (line < 0) {
        prefix = "[Link]";
    } else if (p > line) {
        prefix = "OwnPreCode(" + std::to_string(line + p) + "," + std::to_string(column) + ")";
    } else {
        // The script's first line is entry 0 of the line map.
        size_t entry = static_cast<size_t>(line - p);
        if (entry >= lineMap_.size()) {
            prefix = "[?]";
        } else {
            const TLineMapEntry& m = lineMap_[entry];
            // A file index outside fileNames_ prints "-" in place of the file.
            std::string file = m.fileIndex >= 0 && static_cast<size_t>(m.fileIndex) < fileNames_.size()
                                   ? fileNames_[m.fileIndex]
                                   : "-";
            prefix = "[" + file + "](" + std::to_string(m.line) + "," + std::to_string(column) + ")";
        }
    }
    errorText_ += prefix + " Error: " + LumoErrorText(code) + "\r\n";
}

} // namespace kolvarin::script
