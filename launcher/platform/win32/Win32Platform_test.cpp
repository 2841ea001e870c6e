/*
 * Runs Win32Platform against the real system: tests create registry keys, files and processes,
 * call the platform, and check the outcome through the Win32 API or a second process. What needs a
 * second process goes through win32_probe.exe, which must lie in programFolder() and takes what to
 * do as its first argument. The registry tests share a fixture that writes under
 * HKEY_LOCAL_MACHINE, so they need the right to create keys there. The order of steps matters in
 * many tests, because the current folder, the environment and held locks belong to the whole
 * process and outlast a single call.
 */
#include "platform/win32/Win32Platform.h"
#include "platform/win32/StdioInputStream.h"
#include "platform/win32/Win32ChildProcess.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/ChildProcess.h"
#include "tests/ErrorBox.h"
#include "tests/RuntimeTree.h"
#include "tests/TemporaryFolder.h"
#include "tests/TestFiles.h"

namespace launcher {
namespace {

using testing::ChildProcess;
using testing::ErrorBox;
using testing::programFolder;
using testing::quoted;
using testing::readBinaryFile;
using testing::RuntimeTree;
using testing::TemporaryFolder;
using testing::uniqueName;
using testing::writeBinaryFile;

// Quotes the program path but appends the arguments as they are, so a caller whose argument holds
// spaces has to quote it first.
std::string probeCommand(const std::string& arguments) {
    return quoted(programFolder() + "\\win32_probe.exe") + " " + arguments;
}

// 60 seconds, an upper limit for waits on children; a passing test goes on as soon as its child is
// done.
constexpr DWORD kChildTimeoutMs = 60000;
// Matches the view in which setString creates its keys, as it asks for no other one.
constexpr Platform::RegistryView kOwn = Platform::RegistryView::OwnWidth;

// ---- Path conventions --------------------------------------------------------

TEST(Win32PlatformTest, UsesWindowsPathConventions) {
    Win32Platform platform;
    EXPECT_EQ('\\', platform.pathSeparator());
    EXPECT_EQ(';', platform.pathListSeparator());
    EXPECT_TRUE(platform.caseInsensitiveFileNames());
    EXPECT_EQ(Platform::OperatingSystem::Windows, platform.operatingSystem());
}

// ---- Registry ----------------------------------------------------------------

// A test-only key under HKEY_LOCAL_MACHINE\SOFTWARE, deleted afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // uniqueName keeps the keys of one test apart from those of another. m_path itself is not
    // created separately: RegCreateKeyExA also makes the missing parents of a key.
    void SetUp() override {
        m_path = "SOFTWARE\\CashvigilTest\\" + uniqueName("registry");
        // Created in this order on purpose: enumeration need not follow it.
        for (const char* version : {"1.7", "1.5.0_22", "1.6.0_16"}) {
            // "1.7", for example, becomes the sub-key <m_path>\1.7 with JavaHome set to
            // C:\Java\1.7.
            setString(m_path + "\\" + version, "JavaHome", REG_SZ,
                      std::string("C:\\Java\\") + version);
        }
    }
    // Deleting the common parent also removes whatever a test added below m_path. This reaches the
    // process's own view only, so a key made in the other view must be deleted by the test that
    // made it.
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CashvigilTest"); }

    // Returns void because ASSERT_EQ leaves the function with a plain return. A failed create
    // therefore ends this helper, not the test that called it.
    static void setString(const std::string& keyPath, const std::string& name, DWORD type,
                          const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr,
                                                 0, KEY_WRITE, nullptr, &key, nullptr));
        // The size counts the terminating zero: a value of 259 characters is stored as 260 bytes.
        EXPECT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key, name.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)));
        RegCloseKey(key);
    }

    // Relative to HKEY_LOCAL_MACHINE, the form openLocalMachineKey takes.
    std::string m_path;
    Win32Platform m_platform;
};

TEST_F(RegistryTest, EnumeratesDirectSubKeysUntilTheFirstFailure) {
    const auto key = m_platform.openLocalMachineKey(m_path, kOwn);
    ASSERT_NE(nullptr, key);
    std::vector<std::string> names;
    std::string name;
    // The end of the list shows only as a false return, here at index 3 after three names. Indexes
    // must rise from 0 without gaps, or sub-keys would be missed.
    for (std::uint32_t index = 0; key->enumerateSubKey(index, 260, name); ++index) {
        names.push_back(name);
    }
    // The registry keeps sub-keys sorted by name, whatever the creation order.
    EXPECT_EQ((std::vector<std::string>{"1.5.0_22", "1.6.0_16", "1.7"}), names);
    // A name that does not fit the buffer (8 characters and the zero in 8).
    EXPECT_FALSE(key->enumerateSubKey(0, 8, name));
    // Nine is the smallest buffer for this name: 8 characters and the zero.
    EXPECT_TRUE(key->enumerateSubKey(0, 9, name));
    EXPECT_EQ("1.5.0_22", name);
}

TEST_F(RegistryTest, ReadsStringValuesThatFitTheBuffer) {
    // The two lengths lie on either side of the limit. 259 characters and the zero fill the
    // 260-byte buffer exactly; 260 characters need 261 bytes and are refused, not cut short.
    const std::string home259(259, 'h');
    const std::string home260(260, 'h');
    const std::string key = m_path + "\\values";
    setString(key, "Fits", REG_SZ, home259);
    setString(key, "TooLong", REG_SZ, home260);
    setString(key, "Expandable", REG_EXPAND_SZ, "%ProgramFiles%\\Java\\jre6");
    setString(key, "Empty", REG_SZ, "");
    HKEY raw = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &raw));
    const DWORD number = 7;
    RegSetValueExA(raw, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    // A string stored without its terminating zero that fills the buffer.
    const std::string unterminated(260, 'u');
    // The size is 260 with no byte added for a zero, so the registry read itself succeeds.
    // queryStringValue must then notice that a full buffer holds no zero and refuse the value.
    RegSetValueExA(raw, "Unterminated", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(unterminated.data()), 260);
    RegCloseKey(raw);

    const auto values = m_platform.openLocalMachineKey(key, kOwn);
    ASSERT_NE(nullptr, values);
    std::string value;
    ASSERT_TRUE(values->queryStringValue("Fits", 260, value));
    EXPECT_EQ(home259, value);
    EXPECT_FALSE(values->queryStringValue("TooLong", 260, value));
    ASSERT_TRUE(values->queryStringValue("Expandable", 260, value));
    // The variable stays unexpanded, so a caller that needs the real folder has to expand it.
    EXPECT_EQ("%ProgramFiles%\\Java\\jre6", value);
    ASSERT_TRUE(values->queryStringValue("Empty", 260, value));
    EXPECT_EQ("", value);
    // Four bytes fit the buffer easily; it is the type that is refused.
    EXPECT_FALSE(values->queryStringValue("Number", 260, value));
    EXPECT_FALSE(values->queryStringValue("Missing", 260, value));
    EXPECT_FALSE(values->queryStringValue("Unterminated", 260, value));
}

TEST_F(RegistryTest, ReadsTheHomeOfEachVersion) {
    const auto key = m_platform.openLocalMachineKey(m_path + "\\1.6.0_16", kOwn);
    ASSERT_NE(nullptr, key);
    std::string home;
    ASSERT_TRUE(key->queryStringValue("JavaHome", 260, home));
    EXPECT_EQ("C:\\Java\\1.6.0_16", home);
}

TEST_F(RegistryTest, MissingKeyGivesNull) {
    EXPECT_EQ(nullptr, m_platform.openLocalMachineKey(m_path + "\\no such key", kOwn));
    // Here the parent key is missing as well, which gives the same null.
    EXPECT_EQ(nullptr, m_platform.openLocalMachineKey("SOFTWARE\\CashvigilTest\\missing\\x", kOwn));
}

// A key written in the registry view of the other width (WOW6432Node for a
// 64-bit program) is seen there only.
TEST_F(RegistryTest, OtherWidthViewIsSeparate) {
    // The opposite of the build's own width: a 32-bit test writes to the 64-bit view, a 64-bit
    // test to the 32-bit one.
    const REGSAM otherView = sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    // SetUp creates m_path in the own view but not this name, so finding it there later could only
    // mean that the views were mixed up.
    const std::string path = m_path + "-other";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                             KEY_WRITE | otherView, nullptr, &key, nullptr));
    const std::string home = "C:\\Other Width\\jdk";
    RegSetValueExA(key, "JavaHome", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                   static_cast<DWORD>(home.size() + 1));
    RegCloseKey(key);

    const auto other = m_platform.openLocalMachineKey(path, Platform::RegistryView::OtherWidth);
    ASSERT_NE(nullptr, other);
    std::string value;
    ASSERT_TRUE(other->queryStringValue("JavaHome", 260, value));
    EXPECT_EQ(home, value);
    EXPECT_EQ(nullptr, m_platform.openLocalMachineKey(path, kOwn));
    // The child goes before its parent, because RegDeleteKeyExA does not delete a key that still
    // has sub-keys. TearDown does not reach this view.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), otherView, 0);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CashvigilTest", otherView, 0);
}

// ---- Single instance -----------------------------------------------------------

TEST(Win32PlatformTest, SecondInstanceLockOfTheSameNameAlreadyExists) {
    Win32Platform platform;
    const std::string name = uniqueName("CASHVIGIL-TEST");
    // This process holds the name from here on, which the two probes below rely on.
    ASSERT_EQ(Platform::InstanceLock::Acquired, platform.createInstanceLock(name));

    ChildProcess sameName(probeCommand("lock " + name));
    ASSERT_TRUE(sameName.started());
    // The probe's exit code is the InstanceLock value it got, so the enumerator is compared as a
    // number.
    EXPECT_EQ(static_cast<long>(Platform::InstanceLock::AlreadyExists),
              sameName.exitCode(kChildTimeoutMs));

    // Shows that the refusal above came from the name and not from the probe being unable to take
    // a lock at all.
    ChildProcess otherName(probeCommand("lock " + name + "-other"));
    ASSERT_TRUE(otherName.started());
    EXPECT_EQ(static_cast<long>(Platform::InstanceLock::Acquired),
              otherName.exitCode(kChildTimeoutMs));

    // The lock is kept: asking again in this process finds it taken.
    EXPECT_EQ(Platform::InstanceLock::AlreadyExists, platform.createInstanceLock(name));
}

// The start-up cache's builder asks for the name of its key again and again
// until the start that trained has ended: an attempt that found the name
// taken must not keep it alive.
TEST(Win32PlatformTest, AttemptThatFindsTheLockTakenDoesNotKeepIt) {
    Win32Platform platform;
    TemporaryFolder folder;
    const std::string name = uniqueName("CASHVIGIL-TEST");
    // The lock has to be held by another process that can be ended at will; this process must own
    // no handle to it.
    Platform::ProcessRequest holder;
    holder.program = programFolder() + "\\win32_probe.exe";
    holder.arguments = {"holdlock", name};
    holder.outputFile = folder / "held.txt";
    const auto child = platform.startProcess(holder);
    ASSERT_NE(child, nullptr);
    const DWORD start = GetTickCount();
    // The child is running before it has the lock, so the test waits for the word it writes once
    // it holds it. Subtracting unsigned tick counts stays right even when GetTickCount wraps to
    // zero in between.
    while (readBinaryFile(holder.outputFile).find("held") == std::string::npos && GetTickCount() - start < kChildTimeoutMs) {
        Sleep(10);
    }
    // The loop also ends on a time-out; this tells the two cases apart before the lock is tried.
    ASSERT_NE(readBinaryFile(holder.outputFile).find("held"), std::string::npos);
    EXPECT_EQ(Platform::InstanceLock::AlreadyExists, platform.createInstanceLock(name));
    // Ends the one process meant to hold the name. The mutex disappears with its last open handle.
    ASSERT_TRUE(child->kill());

    // Had the failed attempt above left a handle open in this process, the mutex would still exist
    // and the probe would report AlreadyExists.
    ChildProcess again(probeCommand("lock " + name));
    ASSERT_TRUE(again.started());
    EXPECT_EQ(static_cast<long>(Platform::InstanceLock::Acquired), again.exitCode(kChildTimeoutMs));
}

// ---- Process -------------------------------------------------------------------

TEST(Win32PlatformTest, ExecutablePathIsTheFullPathOfThisProgram) {
    Win32Platform platform;
    const std::string path = platform.executablePath();
    // Ensures that the drive letter and ":\" are there before substr reads them.
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(":\\", path.substr(1, 2));
    const std::string name = "\\Win32Platform_test.exe";
    // Without this, the unsigned subtraction in the next check would wrap for a path shorter than
    // the name.
    ASSERT_GT(path.size(), name.size());
    // Compared without regard to case, since the path may be spelled differently from the name
    // used at build time.
    EXPECT_EQ(0, _stricmp(name.c_str(), path.substr(path.size() - name.size()).c_str()));
    EXPECT_EQ(GetCurrentProcessId(), platform.processId());
}

// ---- Current folder ------------------------------------------------------------

TEST(Win32PlatformTest, ChangesAndReadsTheCurrentFolder) {
    Win32Platform platform;
    TemporaryFolder folder;
    // Saved because the current folder is shared by the whole process, later tests included.
    const std::string previous = platform.currentDirectory();
    ASSERT_FALSE(previous.empty());

    ASSERT_TRUE(platform.setCurrentDirectory(folder.path()));
    char expected[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, expected);
    // The platform must return exactly what Windows reports; against the temporary folder's own
    // spelling only the letters count, not their case.
    EXPECT_EQ(std::string(expected), platform.currentDirectory());
    EXPECT_EQ(0, _stricmp(folder.path().c_str(), platform.currentDirectory().c_str()));

    EXPECT_FALSE(platform.setCurrentDirectory(folder / "missing"));
    // Goes back before the TemporaryFolder is destroyed: Windows does not remove a folder that is
    // a process's current one.
    ASSERT_TRUE(platform.setCurrentDirectory(previous));
}

// ---- Files -----------------------------------------------------------------------

TEST(Win32PlatformTest, FindsFilesByPatternInAnyCaseAndFlagsFolders) {
    Win32Platform platform;
    TemporaryFolder folder;
    writeBinaryFile(folder / "a.jar", "");
    writeBinaryFile(folder / "B.JAR", "");
    writeBinaryFile(folder / "c.txt", "");
    // A folder whose name fits the pattern, to show that it is reported with its flag and not left
    // out.
    CreateDirectoryA((folder / "d.jar").c_str(), nullptr);

    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const auto& entry : platform.findFiles(folder / "*.jar")) {
        (entry.isDirectory ? folders : files).push_back(entry.name);
    }
    // The order of the results depends on the file system. Sorted by byte value, the capital B
    // comes before the small a.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"B.JAR", "a.jar"}), files);
    EXPECT_EQ((std::vector<std::string>{"d.jar"}), folders);

    // An exact name finds that one entry, a folder included (the existence test).
    ASSERT_EQ(1u, platform.findFiles(folder / "c.txt").size());
    EXPECT_EQ("c.txt", platform.findFiles(folder / "c.txt")[0].name);
    EXPECT_TRUE(platform.findFiles(folder.path())[0].isDirectory);

    EXPECT_TRUE(platform.findFiles(folder / "*.zip").empty());
    // No match and a missing folder both give an empty list, so a caller cannot tell them apart.
    EXPECT_TRUE(platform.findFiles(folder / "missing\\*.jar").empty());
}

TEST(Win32PlatformTest, ReadsTextFilesInTextModeWhileOthersHoldThemOpen) {
    Win32Platform platform;
    TemporaryFolder folder;
    const std::string path = folder / "launcher.lap";
    // A Ctrl+Z byte is no end of the file (the C runtime's text mode would
    // drop every line after it).
    writeBinaryFile(path, "first=1\r\nsecond=2\r\nlone\rcarriage\nctrl\x1Az\r\n\x1A\r\nlast");

    // Another program has the file open for reading and writing.
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    // Opening has to share both reading and writing, or Windows would refuse it while the other
    // handle has write access.
    const auto stream = platform.openTextFile(path);
    CloseHandle(other);
    ASSERT_NE(nullptr, stream);

    std::vector<std::string> lines;
    std::string line;
    while (std::getline(*stream, line)) lines.push_back(line);
    // Only a CR directly before a LF is dropped; the one inside the third line stays.
    EXPECT_EQ((std::vector<std::string>{"first=1", "second=2", "lone\rcarriage", "ctrl\x1Az", "\x1A", "last"}),
              lines);

    EXPECT_EQ(nullptr, platform.openTextFile(folder / "missing.lap"));

    // A CR LF split between two reads of the stream, and a CR that ends the
    // file, which stays.
    const std::string split = std::string(4095, 'a') + "\r\nb\r";
    // The 4095 letters make the CR byte 4096 and the LF byte 4097, one on each side of a 4096-byte
    // boundary. A reader that looked at each block alone would leave the CR in the line.
    writeBinaryFile(path, split);
    const auto again = platform.openTextFile(path);
    ASSERT_NE(nullptr, again);
    lines.clear();
    while (std::getline(*again, line)) lines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{std::string(4095, 'a'), "b\r"}), lines);
}

// A stream whose reads fail (a file on a network share that went away): the
// failure is no end of file, or the reader would take the lines before it
// for the whole file.
TEST(Win32PlatformTest, AReadErrorIsNoEndOfFile) {
    TemporaryFolder folder;
    const std::string path = folder / "launcher.lap";
    writeBinaryFile(path, "runova.main.class=a.B\r\n");
    // Its descriptor closed under it: every read of it fails.
    std::FILE* const file = std::fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, _close(_fileno(file)));
    StdioInputStream stream(file);
    std::string line;
    EXPECT_FALSE(std::getline(stream, line));
    // getline returns false at an ordinary end of file too, so bad() is what tells a failed read
    // from a finished one.
    EXPECT_TRUE(stream.bad());
}

TEST(Win32PlatformTest, AppendsInTextModeAndCreatesTheFile) {
    Win32Platform platform;
    TemporaryFolder folder;
    const std::string path = folder / "debug.txt";
    ASSERT_TRUE(platform.appendToFile(path, "The chosen JVM: x\n"));
    ASSERT_TRUE(platform.appendToFile(path, "The properties chosen: y\n"));
    // Each \n is stored as CR LF, and the second call adds to the first call's text instead of
    // replacing it.
    EXPECT_EQ("The chosen JVM: x\r\nThe properties chosen: y\r\n", readBinaryFile(path));

    // The file is created when absent, but not the folder it should lie in.
    EXPECT_FALSE(platform.appendToFile(folder / "missing\\debug.txt", "x\n"));
    // A device is no file to keep a report or debug lines in.
    EXPECT_FALSE(platform.appendToFile("NUL", "x\n"));
}

// ---- Child processes ---------------------------------------------------------

TEST(Win32PlatformTest, CommandLineGivesEachArgumentBackUnchanged) {
    const std::vector<std::wstring> arguments = {
        L"plain", L"two words", L"", L"tab\there", L"quote\"inside", L"\"", L"back\\slash",
        L"trailing\\", L"trailing two\\\\", L"before quote\\\"", L"C:\\Program Files\\x\\",
        L"-Djava.class.path=C:\\a b\\x.jar;C:\\c.jar"};
    for (const std::wstring& argument : arguments) {
        // The argument stands between two plain ones, so wrong quoting shows in its neighbours:
        // "two words" left unquoted would split the line into four parts, and an open quote would
        // swallow "after".
        const std::wstring line = Win32ChildProcess::commandLine({L"C:\\a\\program.exe", argument, L"after"});
        int count = 0;
        LPWSTR* const split = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(split, nullptr);
        ASSERT_EQ(count, 3) << std::string(line.begin(), line.end());
        EXPECT_EQ(std::wstring(split[1]), argument) << std::string(line.begin(), line.end());
        EXPECT_EQ(std::wstring(split[2]), L"after");
        // The pointers and strings are one block that belongs to the caller, freed only after the
        // comparisons have read it.
        LocalFree(split);
    }
}

TEST(Win32PlatformTest, StartsAProgramWithItsArgumentsAndInputAndWaitsForIt) {
    Win32Platform platform;
    TemporaryFolder folder;
    Platform::ProcessRequest request;
    request.program = programFolder() + "\\win32_probe.exe";
    // Covers a space, an empty argument, a trailing backslash and an inner quote, this time
    // through a real process start.
    request.arguments = {"echo", "two words", "", "back\\slash\\", "quote\"inside"};
    request.input = "request line 1\nline 2\n";
    request.outputFile = folder / "output.txt";
    request.detached = true;
    const auto child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    int exitCode = -1;
    ASSERT_TRUE(child->wait(kChildTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 7);
    // Read after the wait, when the child can write no more.
    std::string output = readBinaryFile(request.outputFile);
    // Removes the CRs so that the comparison does not depend on how the probe ends its lines.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output, "[two words]\n[]\n[back\\slash\\]\n[quote\"inside]\ninput:request line 1\nline 2\n");

    // Appended to; without a file the output goes nowhere.
    ASSERT_NE(platform.startProcess(request), nullptr);
    // The request is reused with everything else unchanged; an empty name means no output file and
    // must not stop the start.
    request.outputFile.clear();
    const auto quiet = platform.startProcess(request);
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(quiet->wait(kChildTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 7);
}

TEST(Win32PlatformTest, ChildThatDoesNotEndIsKilledAndAMissingProgramNotStarted) {
    Win32Platform platform;
    Platform::ProcessRequest request;
    request.program = programFolder() + "\\win32_probe.exe";
    request.arguments = {"sleep"};
    const auto child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    int exitCode = -1;
    // False means that the 200 ms ran out with the child still running.
    EXPECT_FALSE(child->wait(200, exitCode));
    EXPECT_TRUE(child->kill());
    // A timeout of 0 leaves no time to wait, so kill must not return before the process has really
    // ended.
    EXPECT_TRUE(child->wait(0, exitCode));

    request.program = programFolder() + "\\no-such-program.exe";
    EXPECT_EQ(platform.startProcess(request), nullptr);
}

// ---- Environment and text ----------------------------------------------------

TEST(Win32PlatformTest, ReadsEnvironmentVariables) {
    Win32Platform platform;
    // _putenv_s changes both the C runtime's copy of the environment and the process's own, so the
    // value is visible whichever one is read.
    ASSERT_EQ(0, _putenv_s("CASHVIGIL_TEST_VARIABLE", "C:\\Some Folder"));
    EXPECT_EQ(std::optional<std::string>("C:\\Some Folder"),
              platform.environmentVariable("CASHVIGIL_TEST_VARIABLE"));
    // Names are looked up as Windows does: letters in any case.
    EXPECT_EQ(std::optional<std::string>("C:\\Some Folder"),
              platform.environmentVariable("cashvigil_test_variable"));
    // An unset variable gives no value at all, which differs from an empty string.
    EXPECT_EQ(std::nullopt, platform.environmentVariable("CASHVIGIL_TEST_UNSET_VARIABLE"));
}

TEST(Win32PlatformTest, ConvertsAnsiTextToUtf16) {
    Win32Platform platform;
    EXPECT_EQ(u"", platform.narrowToUtf16(""));
    EXPECT_EQ(u"com/example/Main -x", platform.narrowToUtf16("com/example/Main -x"));

    // The expected text holds for one ANSI code page only. A system has one such page, so at most
    // one case runs.
    struct Case {
        UINT codePage;
        const char* ansi;
        const char16_t* utf16;
    };
    const Case cases[] = {
        {1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0451"},
    };
    bool checked = false;
    for (const Case& c : cases) {
        if (GetACP() != c.codePage) continue;
        // Bytes must be mapped through the code page, not just widened: under 1252, 0x80 becomes
        // U+20AC and not U+0080.
        EXPECT_EQ(std::u16string(c.utf16), platform.narrowToUtf16(c.ansi)) << c.codePage;
        checked = true;
    }
    // Reports a skip, as otherwise a system with another code page would seem to have passed the
    // mapping check.
    if (!checked) GTEST_SKIP() << "no case for ANSI code page " << GetACP();
}

// ---- Memory -------------------------------------------------------------------

TEST(Win32PlatformTest, ReportsPlausiblePhysicalMemory) {
    Win32Platform platform;
    Platform::MemoryStatus status;
    ASSERT_TRUE(platform.memoryStatus(status));
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB, a floor low enough for any machine
    // that runs the tests.
    EXPECT_GE(status.totalPhysicalBytes, 64ull << 20);
    EXPECT_GT(status.availablePhysicalBytes, 0ull);
    EXPECT_LE(status.availablePhysicalBytes, status.totalPhysicalBytes);
}

// ---- Dynamic libraries -----------------------------------------------------------
// How dependencies are found: Win32LibraryLoader_test.cpp.

TEST(Win32PlatformTest, ReadsTheWidthOfAnImage) {
    Win32Platform platform;
    TemporaryFolder folder;
    writeBinaryFile(folder / "jvm.dll", "not a library");
    // The running program is an image sure to have the build's width: a pointer of 4 bytes gives
    // 32, one of 8 gives 64.
    EXPECT_EQ(sizeof(void*) * 8, platform.libraryWidth(platform.executablePath()));
    // 0 stands for no readable image, whether the file has other content or does not exist.
    EXPECT_EQ(0u, platform.libraryWidth(folder / "jvm.dll"));
    EXPECT_EQ(0u, platform.libraryWidth(folder / "missing.dll"));
    // The processor too: the launcher's own, nothing for what is no image.
    EXPECT_EQ(Platform::ownProcessor(), platform.libraryProcessor(platform.executablePath()));
    EXPECT_EQ("", platform.libraryProcessor(folder / "jvm.dll"));
    EXPECT_EQ("", platform.libraryProcessor(folder / "missing.dll"));
}

// Only a file counts as a library file: a folder does not.
TEST(Win32PlatformTest, RegularFilesAndTheirFullPaths) {
    Win32Platform platform;
    TemporaryFolder folder;
    writeBinaryFile(folder / "jvm.dll", "x");
    EXPECT_TRUE(platform.isRegularFile(folder / "jvm.dll"));
    EXPECT_FALSE(platform.isRegularFile(folder.path()));
    EXPECT_FALSE(platform.isRegularFile(folder / "missing.dll"));
    // The folder "sub" is never created, so "sub\.." has to cancel out as text before the file is
    // looked up.
    EXPECT_EQ(folder / "jvm.dll", platform.realPath(folder / "sub\\..\\jvm.dll"));
    EXPECT_EQ("", platform.realPath(folder / "missing.dll"));
}

// A library that does not load says why, in the system's words.
TEST(Win32PlatformTest, LoadFailureNamesTheSystemsReason) {
    Win32Platform platform;
    TemporaryFolder folder;
    writeBinaryFile(folder / "jvm.dll", "not a library");
    EXPECT_EQ(nullptr, platform.loadLibrary(folder / "jvm.dll"));
    const std::string reason = platform.libraryLoadError();
    // Looks for the error number because the message around it follows the system's language.
    EXPECT_NE(std::string::npos, reason.find("(193)")) << reason;  // ERROR_BAD_EXE_FORMAT
}

TEST(Win32PlatformTest, LoadsLibrariesFindsExportsAndUnloads) {
    Win32Platform platform;
    RuntimeTree tree;
    ASSERT_TRUE(tree.complete());
    {
        // The inner block ends the library's life before the checks that follow it. Function
        // pointers taken from it must not be called after that.
        const auto library = platform.loadLibrary(tree.jvmPath());
        ASSERT_NE(nullptr, library);
        using Value = int (*)();
        const auto value = reinterpret_cast<Value>(library->symbol("cvtestValue"));
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(43, value());
        // A name that is not exported gives null, which callers have to test before they cast and
        // call.
        EXPECT_EQ(nullptr, library->symbol("JNI_CreateJavaVM"));
        // GetModuleHandleA adds no reference, so asking does not itself keep the DLL loaded.
        EXPECT_NE(nullptr, GetModuleHandleA("cvtest_jvm.dll"));
    }
    // Destroying the library unloaded it, and with it its dependency.
    EXPECT_EQ(nullptr, GetModuleHandleA("cvtest_jvm.dll"));
    EXPECT_EQ(nullptr, GetModuleHandleA("cvtest_base.dll"));

    EXPECT_EQ(nullptr, platform.loadLibrary(tree / "bin\\server\\jvm.dll"));
}

// ---- Console control ----------------------------------------------------------

// Events cannot be raised under Wine without a console of its own (see
// docs/launcher-windows.md); this checks the registration itself.
bool handleNoConsoleEvent(std::uint32_t) { return false; }

TEST(Win32PlatformTest, AddsAndRemovesTheConsoleControlHandler) {
    Win32Platform platform;
    ASSERT_TRUE(platform.setConsoleControlHandler(handleNoConsoleEvent, true));
    // Removal needs the same function pointer that was added, and leaves the process without the
    // handler for later tests.
    EXPECT_TRUE(platform.setConsoleControlHandler(handleNoConsoleEvent, false));
    // Removing a handler that is not registered fails.
    EXPECT_FALSE(platform.setConsoleControlHandler(handleNoConsoleEvent, false));
}

// ---- Error box ----------------------------------------------------------------

// The probe shows the error box with its own full path as caption, then ends
// through exitProcess(1). Under a display the test finds the box by its
// caption (dialog class "#32770"), reads it and presses OK; without one the
// box cannot be shown and the call returns at once.
TEST(Win32PlatformTest, ErrorBoxShowsTheTextUnderTheCaptionUntilOkIsPressed) {
    TemporaryFolder folder;
    // The probe's exit handlers write this file, which shows how the process ended and not merely
    // that it did.
    const std::string marker = folder / "exited.txt";
    const std::string text = "Error in Java launcher. Cannot create Java VM.";
    const std::string probePath = programFolder() + "\\win32_probe.exe";
    // Each part is quoted on its own, as the text holds spaces and the folders may.
    ChildProcess probe(quoted(probePath) + " errorbox " + quoted(text) + " " + quoted(marker));
    ASSERT_TRUE(probe.started());

    if (ErrorBox::displayAvailable()) {
        // OK has to be pressed before the exit code is awaited: the probe stays in showErrorBox
        // until then.
        const ErrorBox box = ErrorBox::pressOk(probePath, probe);
        ASSERT_TRUE(box.found) << "no box captioned " << probePath;
        EXPECT_TRUE(box.waitedForUser);
        EXPECT_EQ(std::vector<std::string>{text}, box.texts);
        EXPECT_TRUE(box.hasIcon);
        EXPECT_EQ(std::vector<int>{IDOK}, box.buttonIds) << "an OK button only";
    }

    // Checked with and without a display, since failing to show the box must not change how the
    // program ends.
    EXPECT_EQ(1, probe.exitCode(kChildTimeoutMs));
    // exitProcess has to run the C runtime's exit handlers; ending the process abruptly would
    // leave no such text.
    EXPECT_EQ("exit handlers ran\r\n", readBinaryFile(marker));
}

}  // namespace
}  // namespace launcher
