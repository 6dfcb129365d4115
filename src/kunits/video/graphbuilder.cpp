/*
 * Builds the playback graph for a video file or a DVD folder. A file is matched to a graph script
 * by extension or name pattern and the configuration's filter rows; ExecuteScriptEngine then
 * compiles the script, runs its Filter procedure to fill DynFilters, adds the audio renderer,
 * video renderer and DSP filter, empties and reattaches the graph, resolves the exported file
 * source, subtitle and DVD navigator filters, and runs Connect. ScriptError carries a failure from
 * there back to PlayVideo and PlayDVD, which may fall back to an automatic render. After each
 * build the source filters' stream infos are collected.
 */
#include "video/graphbuilder.h"

#include <algorithm>
#include <filesystem>

#include <QScreen>

#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kfiles.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "media/core/graphif.h"
#include "script/lumoscript.h"
#include "video/dskitdspfilter.h"
#include "video/dskitvideowindow.h"
#include "video/kvideohost.h"
#include "video/matchptn.h"

namespace kolvarin::video {

using namespace media;

namespace {

constexpr const char* kScriptExtension = ".kgraph";

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

bool ScriptFileExists(const std::string& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

} // namespace

// The script folders sit under the application path, the engine's cache goes to CacheSub under the
// user path, and SystemFilterFolder becomes the second default entry of ScanDirs at every script
// build.
TKGraphBuilder::TKGraphBuilder(TFilterGraph& graph, TDSVideoWindowEx2& videoRenderer, TDSKitQxDSPFilter& dspFilter,
                               TKVideoHost* host, TFilterLibraries* libraries)
    : ScriptFolder(ApplicationPath + "data/dsgraphs/"),
      DVDScriptFolder(ApplicationPath + "data/dvdgraphs/"),
      CacheBase(UserPath),
      CacheSub("data/temp"),
      SystemFilterFolder(InstallPath),
      graph_(graph),
      videoRenderer_(&videoRenderer),
      dspFilter_(dspFilter),
      host_(host),
      libraries_(libraries)
{}

TKGraphBuilder::~TKGraphBuilder() = default;

// Replaces the renderer that later builds add as "[Video Renderer]" and that DetachAll and
// AttachAll move; the builder owns neither object.
void TKGraphBuilder::SetHost(TKVideoHost* host, TDSVideoWindowEx2& videoRenderer)
{
    host_ = host;
    videoRenderer_ = &videoRenderer;
}

std::unique_ptr<script::TLumoScript> TKGraphBuilder::NewEngine()
{
    // The engine makes only the last folder level; a fresh user folder lacks
    // "data". Without a user folder nothing is cached.
    std::error_code ec;
    if (!CacheBase.empty())
        std::filesystem::create_directories(std::filesystem::path(CacheBase) / CacheSub, ec);
    // An empty cache base gives the engine an empty subfolder as well, so it has nowhere to cache;
    // a failure of create_directories is only recorded in ec and ignored.
    auto engine = std::make_unique<script::TLumoScript>(CacheBase, CacheBase.empty() ? std::string() : CacheSub);
    InstallCallbacks(*engine);
    return engine;
}

void TKGraphBuilder::RefreshFilterGraphTypes()
{
    std::vector<std::string> files;
    ScanDirectory(ScriptFolder, std::string("*") + kScriptExtension, false, files);
    // The list only changes with the scripts: compiling them all again at
    // every play would cost the start of every video its time.
    std::vector<TScriptStamp> stamps;
    for (const std::string& file : files) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        const auto time = std::filesystem::last_write_time(file, ec);
        stamps.push_back({file, size, time});
    }
    // An empty list never counts as unchanged, so a folder without scripts clears scripts_ at
    // every call; any added, removed or rewritten script rebuilds the whole list.
    if (!stamps.empty() && stamps == scriptStamps_)
        return;
    scriptStamps_ = std::move(stamps);
    scripts_.clear();
    std::unique_ptr<script::TLumoScript> engine;
    try {
        engine = NewEngine();
    } catch (const std::exception& e) {
        Log("TfrmVideo.RefreshFilterGraphTypes", std::string("Initialize lumo script failed: ") + e.what());
        // Forgetting the stamps makes the next call try again instead of keeping the emptied list
        // as current.
        scriptStamps_.clear();
        return;
    }
    for (const std::string& file : files) {
        // The engine and FileTypes are reset for each script so that one script's procedures and
        // file types never carry into the next; FileTypes then holds what that script's Filetypes
        // procedure added.
        engine->Clear();
        FileTypes.clear();
        if (!engine->CompileFile(file))
            continue;
        if (engine->GetProc("Filetypes") != 0)
            engine->CallProc("Filetypes", {}, execmem::ResultKind::Void);
        // A script that does not compile, has no Filetypes procedure or lists no types is left out
        // of scripts_.
        if (FileTypes.empty())
            continue;
        // The name drops the extension: "mpeg.kgraph" becomes "mpeg", the name ScriptForFile
        // returns and PlayVideo joins with ScriptFolder again.
        std::string name = ExtractFileNameA(file);
        name.resize(name.size() - std::string(kScriptExtension).size());
        scripts_.push_back({name, FileTypes});
    }
    // Left empty so the list is not later read as the types of the last script.
    FileTypes.clear();
}

std::string TKGraphBuilder::ScriptForFile(const std::string& ext, const std::string& shortName)
{
    const char* proc = "TfrmVideo.PlayVideo";
    Log(proc, "Find filter script...");
    std::vector<std::string> candidates;
    for (const TGraphScriptInfo& info : scripts_) {
        // A type's Ext serves twice: equal to the extension ignoring ASCII case, or matched as a
        // pattern against the file's short name.
        const bool fits = std::any_of(info.FileTypes.begin(), info.FileTypes.end(), [&](const auto& type) {
            return LowerAscii(type.Ext) == LowerAscii(ext) || MatchPattern(shortName.c_str(), type.Ext.c_str());
        });
        if (fits)
            candidates.push_back(info.Name);
    }
    Log(proc, "Find filter script ok, found: " + std::to_string(candidates.size()));
    auto hasRow = [&](const std::string& script) { return Config && Config->FindFilterEntry(ext, script) >= 0; };
    // A single candidate is used only when the configuration has a filter row for this extension
    // and script; otherwise the empty name sends PlayVideo to the automatic graph.
    if (candidates.size() == 1) {
        Log(proc, "One script found.");
        Log(proc, "Search for script configuration...");
        std::string name;
        if (hasRow(candidates[0])) {
            Log(proc, "Search for script configuration ok");
            name = candidates[0];
        } else {
            Log(proc, "Search for script configuration failed!");
        }
        Log(proc, "Use script file: " + name);
        return name;
    }
    Log(proc, "Multiple scripts found.");
    Log(proc, "Calculate ask count...");
    // With zero or several candidates, only those whose row allows asking are counted; for two
    // candidates of which one row has CanAsk set, askCount is 1 and the user chooses among both.
    const auto askCount = std::count_if(candidates.begin(), candidates.end(), [&](const std::string& script) {
        const int row = Config ? Config->FindFilterEntry(ext, script) : -1;
        return row >= 0 && Config->VideoFilters[row].CanAsk;
    });
    Log(proc, "Calculate ask count ok, got: " + std::to_string(askCount));
    if (askCount > 0) {
        Log(proc, "Ask for script file...");
        std::string chosen;
        bool dontAskAgain = false;
        // Without a host, or when the dialog is not confirmed, the choice is empty, which leads to
        // the automatic graph.
        if (!host_ || !host_->ChooseScript(candidates, chosen, dontAskAgain))
            chosen.clear();
        Log(proc, "Ask for script file ok, got: " + chosen);
        Log(proc, "Search script configuration...");
        const int row = Config ? Config->FindFilterByExtension(ext) : -1;
        // The choice is written to the first row for the extension, not to the chosen script's
        // row, with the name cut to 255 characters; dontAskAgain turns CanAsk off there.
        if (row >= 0 && !chosen.empty()) {
            Log(proc, "Write script configuration");
            Config->VideoFilters[row].Script = chosen.substr(0, 255);
            Config->VideoFilters[row].CanAsk = !dontAskAgain;
        } else {
            Log(proc, "Search script configuration ok");
        }
        return chosen;
    }
    Log(proc, "Find script file by extension...");
    std::string name;
    // When nobody is asked, the first candidate in scripts_ order that has a row for this
    // extension is taken; with no candidates the name stays empty.
    for (const std::string& script : candidates)
        if (hasRow(script)) {
            name = script;
            break;
        }
    Log(proc, "Find script file by extension ok, got: " + name);
    return name;
}

bool TKGraphBuilder::PlayVideo(const std::u16string& fileName)
{
    const char* proc = "TfrmVideo.PlayVideo";
    ScriptError = false;
    const std::string name = Utf16ToUtf8(fileName);
    const std::string ext = Utf16ToUtf8(ExtractFileExtW(fileName));
    const std::string shortName = ExtractFileNameA(name);
    Log(proc, "Ext: " + ext);
    Log(proc, "Short filename: " + shortName);
    const std::string script = ScriptForFile(ext, shortName);
    Log(proc, "-- Use script: " + script);
    const std::string scriptFile = ScriptFolder + script + kScriptExtension;
    Log(proc, "Script file: " + scriptFile);
    bool result = false;
    Log(proc, "Check for script file existance...");
    // An empty script name or a missing file skips the script; then, or when the script failed and
    // fallback is on, the file is rendered automatically and that result replaces the script's.
    const bool exists = !script.empty() && ScriptFileExists(scriptFile);
    if (exists) {
        Log(proc, "Play script video...");
        result = PlayScriptVideo(fileName, scriptFile);
        Log(proc, result ? "Play script video ok" : "Play script video failed!");
    } else {
        Log(proc, "Check for script file existance failed!");
    }
    if (!exists || (ScriptError && Config && Config->DSGraphFallback)) {
        Log(proc, "Play auto video...");
        result = PlayAutoVideo(fileName);
        Log(proc, result ? "Play auto video ok" : "Play auto video failed!");
    }
    Log(proc, std::string("Leave with result: ") + TrueFalse(result));
    return result;
}

bool TKGraphBuilder::PlayScriptVideo(const std::u16string& fileName, const std::string& scriptFile)
{
    const char* proc = "TfrmVideo.PlayScriptVideo";
    Log(proc, "Enter with Filename=" + Utf16ToUtf8(fileName) + ", ScriptFile=" + scriptFile);
    Log(proc, "Execute script engine...");
    const bool result = ExecuteScriptEngine(fileName, scriptFile);
    Log(proc, result ? "Execute script engine ok" : "Execute script engine failed!");
    Log(proc, std::string("Leave with result: ") + TrueFalse(result));
    return result;
}

void TKGraphBuilder::DetachAll()
{
    // DynFilters leaves first, then the two program filters, the reverse of AttachAll.
    DynFilters.SetFilterGraph(nullptr);
    videoRenderer_->SetFilterGraph(nullptr);
    dspFilter_.SetFilterGraph(nullptr);
}

void TKGraphBuilder::AttachAll()
{
    videoRenderer_->SetFilterGraph(&graph_);
    dspFilter_.SetFilterGraph(&graph_);
    DynFilters.SetFilterGraph(&graph_);
}

void TKGraphBuilder::ClearGraph(const char* proc)
{
    Log(proc, "Clear filtergraph...");
    // Exceptions from ClearGraph are only logged, so the callers' try blocks around it catch
    // failures of detaching and attaching alone.
    try {
        graph_.ClearGraph();
    } catch (const std::exception& e) {
        Log(proc, std::string("Clear filtergraph failed: ") + e.what());
    }
}

void TKGraphBuilder::DescribeGraph(const char* proc)
{
    Log(proc, "Write filter graph to log...");
    if (host_)
        host_->WriteFilterGraphToLog();
    Log(proc, "Find media infos from graph...");
    FindMediaInfosFromGraph();
}

void TKGraphBuilder::TearDownAfterError(const char* proc)
{
    Log(proc, "DS Error detected!");
    Log(proc, "Clear dynamic filter...");
    // Clearing the list first detaches and drops every named filter before the graph itself is
    // emptied.
    DynFilters.Clear();
    ClearGraph(proc);
}

bool TKGraphBuilder::ExecuteScriptEngine(const std::u16string& fileName, const std::string& scriptFile)
{
    const char* proc = "TfrmVideo.ExecuteScriptEngine";
    ScriptError = false;
    if (FileSource)
        Log(proc, "Release file source interface");
    if (SubtitleSource)
        Log(proc, "Release directvobsub interface");
    if (DvdNavigator)
        Log(proc, "Release dvd navigator interface");
    // The previous build's export filters point into DynFilters entries, so they and the DVD
    // interfaces are dropped before DynFilters.Clear below destroys those entries.
    FileSource = SubtitleSource = DvdNavigator = nullptr;
    DvdControl = nullptr;
    DvdInfo = nullptr;
    Log(proc, "Clear registered files list");
    RegisteredFiles.clear();
    Log(proc, "Clear filters add failed list");
    FailedFilters.clear();
    Log(proc, "Clear filter scan dir list");
    ScanDirs.clear();
    Log(proc, "Add default search path to filter scan dir list");
    // ScanDirs starts again with the application path and SystemFilterFolder at every build.
    ScanDirs.push_back(ApplicationPath);
    ScanDirs.push_back(SystemFilterFolder);
    Exports.clear();
    Log(proc, "Clear dynamic filter...");
    DynFilters.Clear();
    HasSubtitles = false;

    Log(proc, "Initialize lumo script...");
    std::unique_ptr<script::TLumoScript> engine;
    try {
        engine = NewEngine();
    } catch (const std::exception& e) {
        Log(proc, std::string("Initialize lumo script failed: ") + e.what());
        ScriptError = true;
    }
    // A failed engine or a failed compile sets ScriptError, so the pass below, which uses engine,
    // is entered only with a compiled script.
    if (engine) {
        Log(proc, "Compile script " + Quoted(scriptFile) + "...");
        if (!engine->CompileFile(scriptFile)) {
            Log(proc, "Compile script " + Quoted(scriptFile) + " failed: " + engine->ErrorText());
            Log(proc, "Show error 3100");
            ShowError(TKErrorCode::GraphScriptSyntax, u"TKDirectShowScriptEngine", Utf8ToUtf16(engine->ErrorText()),
                      false);
            ScriptError = true;
        } else {
            Log(proc, "Get filter proc...");
            Log(proc, engine->GetProc("Filter") ? "Get filter proc ok" : "Get filter proc failed!");
            Log(proc, "Get connect proc...");
            Log(proc, engine->GetProc("Connect") ? "Get connect proc ok" : "Get connect proc failed!");
        }
    }
    // A procedure that is missing or faults sets ScriptError.
    auto run = [&](const char* procName, const char* failure) {
        if (!engine->GetProc(procName)) {
            ScriptError = true;
            return;
        }
        // Only a failure the call reports is logged; a missing procedure sets ScriptError without
        // a log line.
        const auto result = engine->CallProc(procName, {}, execmem::ResultKind::Void);
        if (!result.ok) {
            Log(proc, std::string(failure) + result.error);
            ScriptError = true;
        }
    };
    while (!ScriptError) { // one pass; a failing step leaves it
        Log(proc, "Set dynamic filter graph...");
        // The list is attached only while Filter runs, so filters the script adds join the graph
        // at once, and detached again so the entries added next are not joined before the graph is
        // emptied.
        DynFilters.SetFilterGraph(&graph_);
        Log(proc, "Execute script filter proc...");
        run("Filter", "Execute script filter proc failed: ");
        Log(proc, "Disable dynamic filter graph...");
        DynFilters.SetFilterGraph(nullptr);
        if (ScriptError) {
            Log(proc, "Goto fin (Add filters failed)");
            break;
        }
        Log(proc, "Query base filter...");
        Log(proc, "Query dsp filter...");
        try {
            Log(proc, "Add audio renderer filter");
            // The three fixed names are what scripts connect to; a sound device that is not found
            // leaves an unusable entry under its name and no error.
            DynFilters.AddFilter("Audio Renderers", "Default DirectSound Device", "[Audio Renderer]");
            Log(proc, "Add video renderer filter");
            DynFilters.AddBaseFilter(videoRenderer_, "[Video Renderer]");
            Log(proc, "Add dsp filter");
            DynFilters.AddBaseFilter(&dspFilter_, "[DSP Filter]");
        } catch (const std::exception& e) {
            // Looking the sound device up, or making a list entry, failed.
            Log(proc, std::string("Error while adding filter: ") + e.what());
            ScriptError = true;
        }
        Log(proc, "Release base interfaces");
        if (ScriptError) {
            Log(proc, "Goto fin (Adding base filters failed)");
            break;
        }
        try {
            Log(proc, "Release filtergraph pointer...");
            // The graph is emptied with everything detached, then every filter, the three just
            // added included, joins it again, so it holds exactly what the list and the two
            // program filters bring.
            DetachAll();
            ClearGraph(proc);
            Log(proc, "Assign filtergraph pointer...");
            AttachAll();
        } catch (const std::exception& e) {
            Log(proc, std::string("Error while preparing filtergraph: ") + e.what());
            ScriptError = true;
            Log(proc, "Goto fin (Prepare filtergraph failed)");
            break;
        }
        // Exports are resolved after the graph is rebuilt and before Connect, so the file source
        // has the file loaded when the script connects its pins.
        LoadExports(fileName);
        Log(proc, "Execute script connect proc...");
        run("Connect", "Execute script filter connect failed: ");
        if (ScriptError)
            Log(proc, "Goto fin (Connect filters failed)");
        // The loop always ends here, after one pass.
        break;
    }
    Log(proc, "Destroy lumo script engine...");
    engine.reset();
    // The graph is logged and its stream infos read even after a failure, before the teardown
    // empties it.
    DescribeGraph(proc);
    if (ScriptError)
        TearDownAfterError(proc);
    Log(proc, std::string("Leave with result: ") + TrueFalse(!ScriptError));
    return !ScriptError;
}

void TKGraphBuilder::LoadExports(const std::u16string& fileName)
{
    const char* proc = "TfrmVideo.ExecuteScriptEngine";
    Log(proc, "Get filesource filter...");
    // A missing export only leaves its pointer null; the build goes on with the next one.
    FileSource = GetExportFilter("[FileSource]", "filesource");
    if (!FileSource) {
        Log(proc, "Get filesource filter failed!");
    } else {
        Log(proc, "Query filesource filter...");
        auto source = QueryAs<IFileSourceFilter>(FileSource->GetFilter().get());
        if (!source) {
            Log(proc, "Query filesource filter failed");
        } else {
            Log(proc, "Load filename into filesource...");
            // fileName is the file for a video and the DVD folder for a DVD build; a failed load
            // is logged and the build goes on.
            const bool loaded = Succeeded(source->Load(fileName, nullptr));
            Log(proc, loaded ? "Load filename into filesource ok" : "Load filename into filesource failed!");
            Log(proc, "Releasing filesource filter");
        }
    }
    Log(proc, "Get directvobsub filter...");
    SubtitleSource = GetExportFilter("[DirectVobSub]", "directvobsub");
    if (!SubtitleSource) {
        Log(proc, "Get directvobsub filter failed!");
    } else {
        Log(proc, "Query directvobsub filter...");
        if (auto vobsub = QueryAs<IDirectVobSub>(SubtitleSource->GetFilter().get())) {
            Log(proc, "Add external subtitles...");
            // External subtitle files are handed over before the language count is read, so
            // HasSubtitles counts them too.
            AddExternalSubtitles(*vobsub, fileName);
            Log(proc, "Get subtitle count...");
            int32_t count = 0;
            if (Succeeded(vobsub->get_LanguageCount(&count))) {
                HasSubtitles = count > 0;
                Log(proc, "Get subtitle count ok, got: " + std::to_string(count));
            } else {
                HasSubtitles = false;
                Log(proc, "Get subtitle count failed!");
            }
            Log(proc, "Release directvobsub filter");
        }
    }
    Log(proc, "Get dvd navigator filter...");
    DvdNavigator = GetExportFilter("[DVD Navigator]", "dvd navigator");
    if (!DvdNavigator) {
        Log(proc, "Get dvd navigator filter failed!");
        return;
    }
    Log(proc, "Query dvd control filter...");
    // DvdControl and DvdInfo are queried separately; either may be null while the other is set.
    DvdControl = QueryAs<IDvdControl2>(DvdNavigator->GetFilter().get());
    if (DvdControl) {
        Log(proc, "Set dvd directory...");
        const bool set = Succeeded(DvdControl->SetDVDDirectory(fileName));
        Log(proc, set ? "Set dvd directory ok" : "Set dvd directory failed!");
    }
    Log(proc, "Query dvd info filter...");
    DvdInfo = QueryAs<IDvdInfo2>(DvdNavigator->GetFilter().get());
}

void TKGraphBuilder::AddExternalSubtitles(IDirectVobSub& vobsub, const std::u16string& fileName)
{
    const char* proc = "TKSystem.AddExternalSubtitles";
    static constexpr const char16_t* kExtensions[] = {u".IDX", u".SMI", u".SUB", u".SRT",
                                                      u".PSB", u".SSA", u".ASS", u".USF"};
    // The stem is fileName without the characters ExtractFileExtW returns, and each table entry,
    // dot included, is appended to it.
    const std::u16string stem = fileName.substr(0, fileName.size() - ExtractFileExtW(fileName).size());
    for (const char16_t* ext : kExtensions) {
        // The table's spelling, then the lower-case one: names here are case-sensitive.
        for (const std::u16string& candidate : {stem + ext, stem + WideLowerCase(ext)}) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(Utf16ToFileName(candidate), ec))
                continue;
            const std::string quoted = Quoted(Utf16ToUtf8(candidate));
            Log(proc, "Subtitle file " + quoted + " found.");
            Log(proc, "Add subtitle file " + quoted + " to directvobsub...");
            vobsub.put_FileName(candidate);
            Log(proc, "Add subtitle file " + quoted + " to directvobsub ok");
            // The break stops after the first spelling that exists, so each extension adds at most
            // one file, but every extension is tried and several subtitle files can be added.
            break;
        }
    }
}

TFilter* TKGraphBuilder::GetExportFilter(const std::string& logName, const std::string& exportName)
{
    const char* proc = "TfrmVideo.GetExportFilter";
    Log(proc, "Enter with exportname=" + exportName + ", logname=" + logName);
    Log(proc, "Find " + exportName + " export entry...");
    const std::string wanted = LowerAscii(exportName);
    // Exports pairs an export name with the list name of a filter; the first pair matching
    // ignoring ASCII case is used, and a list name with no entry gives null.
    auto hit = std::find_if(Exports.begin(), Exports.end(),
                            [&](const auto& entry) { return LowerAscii(entry.first) == wanted; });
    if (hit == Exports.end()) {
        Log(proc, "Find " + exportName + " export entry failed!");
        return nullptr;
    }
    Log(proc, "Get base filter from filtername...");
    TFilter* filter = DynFilters.GetFilter(hit->second);
    Log(proc, filter ? "Get base filter from filtername ok" : "Get base filter from filtername failed!");
    return filter;
}

bool TKGraphBuilder::PlayAutoVideo(const std::u16string& fileName)
{
    const char* proc = "TfrmVideo.PlayAutoVideo";
    Log(proc, "Clear registered filters");
    RegisteredFiles.clear();
    bool ok = true;
    try {
        Log(proc, "Release filtergraph pointer...");
        // The list is cleared outright, so only the video renderer and the DSP filter join the
        // emptied graph before RenderFile.
        DynFilters.Clear();
        DetachAll();
        ClearGraph(proc);
        Log(proc, "Assign filtergraph pointer...");
        AttachAll();
    } catch (const std::exception& e) {
        Log(proc, std::string("Error while preparing filtergraph: ") + e.what());
        ok = false;
    }
    if (ok) {
        try {
            Log(proc, "Render file...");
            ok = Succeeded(graph_.RenderFile(fileName));
        } catch (const std::exception& e) {
            Log(proc, std::string("Render file failed: ") + e.what());
            ok = false;
        }
    }
    // Described even when preparing or rendering failed, before the teardown empties the graph.
    DescribeGraph(proc);
    if (!ok)
        TearDownAfterError(proc);
    return ok;
}

bool TKGraphBuilder::PlayDVD(const std::u16string& fileName)
{
    const char* proc = "TfrmVideo.PlayDVD";
    ScriptError = false;
    std::u16string folder = fileName;
    // The folder is everything before the last "/": "/mnt/dvd/VIDEO_TS/VIDEO_TS.IFO" gives
    // "/mnt/dvd/VIDEO_TS", a file directly under the root gives "/", and a name without a slash
    // gives an empty folder.
    const size_t slash = folder.find_last_of(u'/');
    folder = slash == std::u16string::npos ? u"" : folder.substr(0, slash == 0 ? 1 : slash);
    Log(proc, "DVD directory: " + Utf16ToUtf8(folder));
    // The DVD script is named by the DVDGraph setting alone; without a configuration the name is
    // the extension by itself.
    const std::string scriptFile = DVDScriptFolder + (Config ? Config->DVDGraph : std::string()) + kScriptExtension;
    Log(proc, "Script file: " + scriptFile);
    bool result = false;
    const bool exists = ScriptFileExists(scriptFile);
    if (exists) {
        Log(proc, "Play script dvd...");
        result = PlayScriptDVD(folder, scriptFile);
    }
    // Falling back here always ends in failure and overrides the script's result.
    if (!exists || (ScriptError && Config && Config->DSGraphFallback)) {
        // There is no automatic DVD graph.
        Log(proc, "Play auto dvd...");
        Log(proc, "Play auto dvd failed!");
        result = false;
    }
    Log(proc, std::string("Leave with result: ") + TrueFalse(result));
    return result;
}

bool TKGraphBuilder::PlayScriptDVD(const std::u16string& folder, const std::string& scriptFile)
{
    const char* proc = "TfrmVideo.PlayScriptDVD";
    Log(proc, "Execute script engine...");
    if (!ExecuteScriptEngine(folder, scriptFile)) {
        Log(proc, "Execute script engine failed!");
        return false;
    }
    Log(proc, "Clear forward/backward speed");
    if (host_)
        host_->ResetSpeedItems();
    // Playback starts only when the navigator's control interface was found; parental level
    // notices are turned off and time code events on, which carry the times DvdCurrentTime shows.
    if (DvdControl) {
        Log(proc, "Set dvd options");
        DvdControl->SetOption(DVD_NotifyParentalLevelChange, false);
        DvdControl->SetOption(DVD_HMSF_TimeCodeEvents, true);
        Log(proc, "Play dvd with 1.0 forward speed");
        DvdControl->PlayForwards(1.0, 0);
    }
    return true;
}

void TKGraphBuilder::FindMediaInfosFromGraph()
{
    const char* proc = "FindMediaInfosFromGraph";
    Log(proc, "Clear current stream infos");
    streamInfos_.clear();
    auto graph = graph_.Query<IFilterGraph>();
    ComPtr<IEnumFilters> filters;
    Log(proc, "Find source filter from graph...");
    std::vector<ComPtr<IBaseFilter>> sources;
    // Every source filter in the graph contributes, in enumeration order, each appending its
    // streams to streamInfos_.
    if (graph && Succeeded(graph->EnumFilters(filters.put()))) {
        ComPtr<IBaseFilter> f;
        while (filters->Next(1, f.put(), nullptr) == S_OK)
            if (IsMediaSourceFilter(f.get()))
                sources.push_back(f);
    }
    // Without a source the infos stay as cleared above.
    if (sources.empty()) {
        Log(proc, "Find source filter from graph failed!");
        return;
    }
    Log(proc, "Get source streams from filter...");
    for (const ComPtr<IBaseFilter>& source : sources)
        GetPinStreamInfos(source.get(), streamInfos_);
    Log(proc, "Copy source streams to current stream infos...");
}

} // namespace kolvarin::video
