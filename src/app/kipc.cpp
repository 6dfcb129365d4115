#include "kipc.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QCoreApplication>

#include "base/threadsafety.h"
#include "core/system/kcmdline.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kdebug.h"
#include "core/system/kpaths.h"
#include "core/text/kstrings.h"
#include "ipc/instancelock.h"
#include "ipc/pipe.h"
#include "kquit.h"
#include "kstep.h"
#include "post/post.h"

namespace kolvarin {

namespace {

// A start while the other instance starts or shuts down waits this long for it.
constexpr int kHandOverTimeoutMs = 2000;

// Texts received on the server thread, waiting for the main thread, and
// what the main thread does with them; guarded by g_mutex, which is taken
// alone (the wake-up is posted under it).
enum class TReceiving { Queued, Handled, Refused };
Mutex g_mutex;
std::vector<std::string> g_received GUARDED_BY(g_mutex);
TReceiving g_receiving GUARDED_BY(g_mutex) = TReceiving::Queued;
// What the main thread does with a handled text's parameters; set while
// texts are handled. Main thread only.
std::function<void()> g_loadParameters;

void DrainReceived()
{
    std::vector<std::string> texts;
    {
        MutexLock lock(g_mutex);
        texts.swap(g_received);
    }
    for (const auto& text : texts)
        KIPCServerReceiveProc(text, g_loadParameters);
}

// Server thread: queue the text and, once the main thread takes them, wake it.
// The wake-up is posted under the lock, so the application object cannot go
// away between the check and the post. After the shutdown took the last
// texts a text is refused: unanswered, the start that sent it waits for
// this instance to end and takes its place.
bool OnReceive(uint8_t, const std::string& text)
{
    MutexLock lock(g_mutex);
    if (g_receiving == TReceiving::Refused)
        return false;
    g_received.push_back(text);
    if (g_receiving == TReceiving::Handled)
        post::PostCall(QCoreApplication::instance(), &DrainReceived);
    return true;
}

} // namespace

std::string LockPath() { return ipc::InstanceChannelName(UserPath, std::getenv("XDG_RUNTIME_DIR")) + ".lock"; }

std::string PipePath() { return ipc::InstanceChannelName(UserPath, std::getenv("XDG_RUNTIME_DIR")) + ".pipe"; }

std::unique_ptr<ipc::TKPipeServer> CreatePipeServer()
{
    std::unique_ptr<ipc::TKPipeServer> server;
    Guarded("Project",
            "Create ipc server failed: ", [&] { server = std::make_unique<ipc::TKPipeServer>(PipePath(), OnReceive); });
    return server;
}

THandOver KSendAllReadyExistsMessage2(const std::vector<std::u16string>& words)
{
    const char* proc = "KSendAllReadyExistsMessage2";
    Log(proc, "Create IPC Client");
    ipc::TKPipeClient client(PipePath());
    Log(proc, "Update parameters...");
    TKCmdParameterHandler handler;
    handler.UpdateFromCommandLine(words);
    std::u16string program = QuoteCommandLineWord(FileNameToUtf16(InstallPath + "kolvarin"));
    if (program.front() != u'"')
        program = u"\"" + program + u"\"";
    // File names go absolute: the running instance works in another folder.
    const std::u16string text = program + u" " + JoinCommandLine(handler.HandOverWords());
    Log(proc, u"Update parameters ok, got: " + text);
    Log(proc, "Send to IPC Server...");
    // The words are the command line's bytes, file names of any encoding included.
    const std::string bytes = Utf16ToFileName(text);
    // Refused at once: the running instance would drop it unanswered, and an
    // unanswered start waits for that instance to end.
    if (bytes.size() > ipc::TKPipeServer::kMaxTextBytes) {
        const std::string refusal = "The command line (" + std::to_string(bytes.size()) +
                                    " bytes) is too long to hand over to the running player, which takes at most " +
                                    std::to_string(ipc::TKPipeServer::kMaxTextBytes) +
                                    " bytes: nothing was handed over.";
        Log(proc, "Send to IPC Server failed: " + refusal);
        std::fprintf(stderr, "kolvarin: %s\n", refusal.c_str());
        return THandOver::TooLong;
    }
    const bool sent =
        Guarded(proc, "Send to IPC Server failed: ", [&] { client.SendString(bytes, kHandOverTimeoutMs); });
    if (sent)
        Log(proc, "Send to IPC Server ok");
    Log(proc, "Release IPC Client.");
    return sent ? THandOver::Taken : THandOver::NotTaken;
}

void EnableReceivedParameters(std::function<void()> loadParameters)
{
    g_loadParameters = std::move(loadParameters);
    {
        MutexLock lock(g_mutex);
        g_receiving = TReceiving::Handled;
    }
    DrainReceived();
}

void DisableReceivedParameters()
{
    {
        MutexLock lock(g_mutex);
        g_receiving = TReceiving::Refused;
    }
    // Texts that came after the message loop's last look still reach the
    // playlist the shutdown saves.
    DrainReceived();
    g_loadParameters = nullptr;
}

void KIPCServerReceiveProc(const std::string& text, const std::function<void()>& loadParameters)
{
    const char* proc = "KIPCServerReceiveProc";
    Log(proc, "Enter");
    const std::u16string line = FileNameToUtf16(text);
    Log(proc, u"Got message: " + line);
    Log(proc, u"Handle parameter: " + line);
    TKCmdParameterHandler handler;
    handler.Update(line);
    bool quit = false;
    KHandleParameter2(handler, quit);
    if (quit) {
        Log(proc, "Got close signal");
        Log(proc, "Terminate application");
        RequestQuit();
    } else {
        Log(proc, "Load parameter");
        if (loadParameters)
            loadParameters();
    }
    Log(proc, "Leave");
}

} // namespace kolvarin
