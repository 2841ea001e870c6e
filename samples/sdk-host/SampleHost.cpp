// The sample video host: drives cashvigil_sdk through its public header the
// way a real host does, and prints every step, so the road of a change can
// be followed from the host's call to its camera:
//
//   host call -> the channel stores its record in the configuration storage
//   -> the notifier batches the change for one second -> the engine reads
//   the record back -> the engine drives the channel's outputs -> the
//   subscribed cameras (and the listeners) print what they get.
//
// The engine here is the stand-in liborvane_sdk (orvane_sdk.dll), whose replay
// job sends the lines of a receipt file (the channel's POS source) to the
// channel. The host's texts are in its own code page (UTF-8 on Debian, the
// ANSI code page on Windows: there Cyrillic names need code page 1251).
//   sdk_host <folder with desk1.txt and desk2.txt>
#include "cashvigil_sdk.h"

#include "Console.h"
#include "ConsoleCamera.h"
#include "ConsoleListener.h"
#include "HostText.h"
#include "Windows1251.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::size_t CountLines(const std::string& path)
{
    std::ifstream file(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) {
        ++lines;
    }
    return lines;
}

// Sets an environment variable unless it is set already.
void SetDefaultEnvironment(const char* name, const char* value)
{
    if (std::getenv(name) != nullptr) {
        return;
    }
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 0);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "receipts";
    const std::string desk1 = folder + "/desk1.txt";
    const std::string desk2 = folder + "/desk2.txt";
    // The stand-in engine prints what it reads and does when this is set.
    SetDefaultEnvironment("ORVANE_STANDIN_TRACE", "1");

    Console console;
    const auto host = [&console](const std::string& text) { console.Print("host    ", text); };

    host("CreatePosApplication(0): notifier (worker thread), storage, engine; display record \"theOnlyUi\" stored");
    std::unique_ptr<PosApplication> app(CreatePosApplication(0));

    host("GetPosKinds(): Windows-1251 names, shown here in UTF-8:");
    const std::list<std::string> kinds = app->GetPosKinds();
    std::string atol2;
    std::string setRetail;
    int number = 0;
    for (const std::string& kind : kinds) {
        const std::string shown = Windows1251::ToUtf8(kind);
        host("    " + std::to_string(++number) + ". " + shown);
        if (shown == u8"АТОЛ2") {
            atol2 = kind;
        } else if (shown == "SET Retail") {
            setRetail = kind;
        }
    }

    // Channel names are the host's narrow text: UTF-8 on Debian, the ANSI
    // code page on Windows; they come back from GetName byte for byte.
    const std::string name1 = HostText::FromUtf8(u8"Касса 1");
    const std::string name2 = HostText::FromUtf8(u8"Касса 2");
    if (name1.empty() || name2.empty()) {
        host("this system's code page cannot hold the Cyrillic channel names (on Windows: use code page 1251)");
        return EXIT_FAILURE;
    }
    PosChannel* const first = app->GetChannel(name1);
    PosChannel* const second = app->GetChannel(name2);
    const bool namesKept = first->GetName() == name1 && second->GetName() == name2;
    const std::string shown1 = HostText::ToUtf8(first->GetName());
    const std::string shown2 = HostText::ToUtf8(second->GetName());
    host("GetChannel(\"" + shown1 + "\"), GetChannel(\"" + shown2 +
         "\"): two entries in the display record; no channel record yet");
    if (name1 != u8"Касса 1") {
        host("    the names went in as the host's code page bytes and came back byte for byte: " +
             std::string(namesKept ? "yes" : "NO"));
    }

    ConsoleCamera camera1(console, u8"camera 1");
    ConsoleCamera camera2(console, u8"camera 2");
    ConsoleListener listener(console);
    SubscribeVidarraCamera(&camera1, first);
    SubscribeVidarraCamera(&camera2, second);
    app->AddListener(&listener);
    host("subscribed camera 1 to \"" + shown1 + "\", camera 2 to \"" + shown2 + "\"; added a listener");

    PosLogSettings log;
    log.dbServer = "db.example";
    log.dbName = "cashvigil";
    log.dbUser = "vidarra";
    log.dbPassword = "secret";
    log.dbPort = 5432;
    log.logOption = 0x10005;  // the engine sees the low 16 bits: 5
    app->SetLogSettings(log);
    host("SetLogSettings(db.example:5432/cashvigil): log record \"theOnlyLog\" stored");

    first->SetPosKind(atol2);
    second->SetPosKind(setRetail);
    host(u8"SetPosKind(\"АТОЛ2\") and SetPosKind(\"SET Retail\"): stored as FRONTOL and SET_RETAIL");
    first->SetPosSource(desk1);
    second->SetPosSource(desk2);
    first->SetEnabled(true);
    second->SetEnabled(true);
    host("SetPosSource(receipt file), SetEnabled(true) on both: each change stores the whole channel record;");
    host("    the engine is told one second after the last change, in one batch (log, channels, display)");

    const bool all = camera1.WaitForTexts(CountLines(desk1), std::chrono::seconds(10)) &&
                     camera2.WaitForTexts(CountLines(desk2), std::chrono::seconds(10));
    host(all ? "both receipts arrived at their cameras" : "the cameras did not receive everything in time");

    host(std::string("IsDbConnected(): ") + (app->IsDbConnected() ? "true" : "false") +
         "  (delivers what is pending, then asks the engine; at most three seconds)");
    host("GetState(): " + std::to_string(app->GetState()) + "  (the stand-in: channel records it holds)");

    UnSubscribeVidarraCamera(&camera1, first);
    UnSubscribeVidarraCamera(&camera2, second);
    app->RemoveListener(&listener);
    host("unsubscribed the cameras, removed the listener");
    host("deleting the application: channels, engine shut-down, notifier, storage, manipulators");
    app.reset();
    host("done; the cameras and the listener are the host's and were not touched by the deletion");
    // (A host that is ending anyway may call ShutdownPosApplication instead:
    // it ends the process at once with exit code 0 and runs nothing else.)
    return all && namesKept ? EXIT_SUCCESS : EXIT_FAILURE;
}
