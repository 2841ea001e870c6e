/* The C sample host on Windows, through kernel32 alone. Built with mingw-w64
 * it starts from the C runtime's main; built in Microsoft's ABI with
 * HOST_NO_C_RUNTIME defined it is the program's entry point itself
 * (mainCRTStartup) and links no C runtime at all. */
#include "HostPlatform.h"
#include "TextLine.h"

#include <stddef.h>
#include <stdint.h>

/* The few kernel32 functions the host uses, declared from what it needs of
 * them: the platform's types are all 32-bit integers or pointers here. */
#define HOST_WINAPI __stdcall
#define HOST_IMPORT __declspec(dllimport)

typedef int Bool;
typedef unsigned long Dword;
typedef unsigned short Word;
typedef void* Handle;
/* A slim reader/writer lock and a condition variable: one pointer each,
 * all zero before first use. */
typedef struct SlimLock { void* state; } SlimLock;
typedef struct ConditionVariable { void* state; } ConditionVariable;
typedef struct SystemTime {
    Word year, month, dayOfWeek, day, hour, minute, second, milliseconds;
} SystemTime;

enum {
    HOST_STD_OUTPUT = -11,
    HOST_CODE_PAGE_UTF8 = 65001,
    HOST_FILE_SHARE_READ = 1,
    HOST_OPEN_EXISTING = 3,
    HOST_FILE_ATTRIBUTE_NORMAL = 0x80
};
#define HOST_GENERIC_READ 0x80000000UL
#define HOST_INVALID_HANDLE ((Handle)(intptr_t)-1)

HOST_IMPORT Handle HOST_WINAPI GetStdHandle(Dword which);
HOST_IMPORT Bool HOST_WINAPI WriteFile(Handle file, const void* data, Dword size, Dword* written, void* overlapped);
HOST_IMPORT Bool HOST_WINAPI ReadFile(Handle file, void* data, Dword size, Dword* read, void* overlapped);
HOST_IMPORT Handle HOST_WINAPI CreateFileW(const wchar_t* path, Dword access, Dword share, void* security,
                                           Dword disposition, Dword attributes, Handle templateFile);
HOST_IMPORT Bool HOST_WINAPI CloseHandle(Handle object);
HOST_IMPORT wchar_t* HOST_WINAPI GetCommandLineW(void);
HOST_IMPORT int HOST_WINAPI WideCharToMultiByte(unsigned codePage, Dword flags, const wchar_t* wide, int wideSize,
                                                char* narrow, int narrowSize, const char* defaultChar,
                                                Bool* usedDefault);
HOST_IMPORT int HOST_WINAPI MultiByteToWideChar(unsigned codePage, Dword flags, const char* narrow, int narrowSize,
                                                wchar_t* wide, int wideSize);
HOST_IMPORT void HOST_WINAPI AcquireSRWLockExclusive(SlimLock* lock);
HOST_IMPORT void HOST_WINAPI ReleaseSRWLockExclusive(SlimLock* lock);
HOST_IMPORT Bool HOST_WINAPI SleepConditionVariableSRW(ConditionVariable* condition, SlimLock* lock,
                                                       Dword milliseconds, unsigned long flags);
HOST_IMPORT void HOST_WINAPI WakeAllConditionVariable(ConditionVariable* condition);
HOST_IMPORT uint64_t HOST_WINAPI GetTickCount64(void);
HOST_IMPORT void HOST_WINAPI GetLocalTime(SystemTime* time);
#if defined(HOST_NO_C_RUNTIME)
HOST_IMPORT __declspec(noreturn) void HOST_WINAPI ExitProcess(unsigned code);
#endif

static SlimLock g_lock;
static ConditionVariable g_raised;
static unsigned long g_events;

/* The command line, in UTF-8, split into arguments by Windows' usual rules:
 * blanks separate, double quotes group, 2n backslashes before a quote are n
 * and the quote counts, 2n+1 are n and a literal quote. */
enum { HOST_MAX_ARGUMENTS = 32 };
static char g_commandLine[8192];
static char* g_arguments[HOST_MAX_ARGUMENTS + 1];

static int split_command_line(void)
{
    char* in = g_commandLine;
    char* out = g_commandLine;
    int count = 0;
    if (WideCharToMultiByte(HOST_CODE_PAGE_UTF8, 0, GetCommandLineW(), -1, g_commandLine,
                            (int)sizeof g_commandLine, NULL, NULL) == 0) {
        return 0;
    }
    for (;;) {
        int quoted = 0;
        while (*in == ' ' || *in == '\t') {
            ++in;
        }
        if (*in == '\0' || count == HOST_MAX_ARGUMENTS) {
            break;
        }
        g_arguments[count++] = out;
        while (*in != '\0' && (quoted || (*in != ' ' && *in != '\t'))) {
            size_t backslashes = 0;
            while (*in == '\\') {
                ++backslashes;
                ++in;
            }
            if (*in == '"') {
                for (; backslashes >= 2; backslashes -= 2) {
                    *out++ = '\\';
                }
                if (backslashes == 1) {
                    *out++ = '"';
                } else {
                    quoted = !quoted;
                }
                ++in;
            } else {
                for (; backslashes > 0; --backslashes) {
                    *out++ = '\\';
                }
                if (*in != '\0' && (quoted || (*in != ' ' && *in != '\t'))) {
                    *out++ = *in++;
                }
            }
        }
        /* The writing end never passes the reading end, so the terminator
         * overwrites at most the blank that ended the argument. */
        if (*in != '\0') {
            ++in;
        }
        *out++ = '\0';
    }
    g_arguments[count] = NULL;
    return count;
}

#if defined(HOST_NO_C_RUNTIME)
void mainCRTStartup(void);
void mainCRTStartup(void)
{
    const int count = split_command_line();
    ExitProcess((unsigned)host_main(count, g_arguments));
}
#else
int main(void)
{
    const int count = split_command_line();
    return host_main(count, g_arguments);
}
#endif

void host_print(const char* who, const char* text)
{
    SystemTime now;
    TextLine line;
    Dword written = 0;
    GetLocalTime(&now);
    text_line_clear(&line);
    text_line_add_time_of_day(&line, now.hour, now.minute, now.second, now.milliseconds);
    text_line_add(&line, "  ");
    text_line_add(&line, who);
    text_line_add(&line, "  ");
    text_line_add(&line, text);
    text_line_add(&line, "\n");
    AcquireSRWLockExclusive(&g_lock);
    WriteFile(GetStdHandle((Dword)HOST_STD_OUTPUT), line.text, (Dword)line.size, &written, NULL);
    ReleaseSRWLockExclusive(&g_lock);
}

void host_events_raise(void)
{
    AcquireSRWLockExclusive(&g_lock);
    ++g_events;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_raised);
}

int host_events_wait(unsigned long count, unsigned long milliseconds)
{
    const uint64_t deadline = GetTickCount64() + milliseconds;
    int reached;
    AcquireSRWLockExclusive(&g_lock);
    for (;;) {
        const uint64_t now = GetTickCount64();
        if (g_events >= count || now >= deadline) {
            break;
        }
        SleepConditionVariableSRW(&g_raised, &g_lock, (Dword)(deadline - now), 0);
    }
    reached = g_events >= count;
    ReleaseSRWLockExclusive(&g_lock);
    return reached;
}

long host_count_lines(const char* path)
{
    wchar_t widePath[1024];
    char data[1024];
    Dword got = 0;
    long lines = 0;
    char last = '\n';
    Handle file;
    if (MultiByteToWideChar(HOST_CODE_PAGE_UTF8, 0, path, -1, widePath, (int)(sizeof widePath / sizeof widePath[0])) ==
        0) {
        return -1;
    }
    file = CreateFileW(widePath, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, NULL, HOST_OPEN_EXISTING,
                       HOST_FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == HOST_INVALID_HANDLE) {
        return -1;
    }
    while (ReadFile(file, data, (Dword)sizeof data, &got, NULL) && got > 0) {
        Dword index;
        for (index = 0; index < got; ++index) {
            if (data[index] == '\n') {
                ++lines;
            }
        }
        last = data[got - 1];
    }
    CloseHandle(file);
    return last == '\n' ? lines : lines + 1;
}
