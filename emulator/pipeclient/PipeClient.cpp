// pipeclient: a job program for the plug-in's job pipes, driven by its
// command line. Usage: pipeclient <pipe name> <step>...
//   c:<n>      write the 4-byte little-endian code n
//   w:<hex>    write raw bytes, e.g. w:02 or w:000000
//   p:<ms>     pause
//   r          read a 4-byte reply: prints "reply XX XX XX XX" or "drop <error>"
//   stay       wait until standard input ends (the test closes it or kills us)
//   hold       wait for a line on standard input: "holding", then "held"
//   die        end at once, without closing the pipe ourselves
//   close      close the connection (also done at the end); a later step
//              that needs one connects again, as a job program that opens
//              a connection per message does
// and, as a process that wants the pipe's name for itself:
//   own        create the first instance of the name: "owned" or "own failed <error>"
//   squat      until standard input ends, try to take the name over and
//              over: "squatting", then "squatted <took> of <tries>, joined
//              <n>" (n: instances the system added to an existing pipe)
// c:, w: and r connect first when not connected; p:, stay and die only when
// the process has not connected yet; hold never connects, and nothing
// connects when the process owns the name.
// Every step prints one line, flushed at once, so a test can follow along.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
}

// Connects within thirty seconds: the server may be between two instances,
// or every instance busy until one of its clients is dropped.
HANDLE Connect(const char* name)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        const DWORD err = GetLastError();
        if (GetTickCount() - start > 30000) {
            Say("connect failed %lu", err);
            return INVALID_HANDLE_VALUE;
        }
        if (err == ERROR_PIPE_BUSY)
            WaitNamedPipeA(name, 1000);
        else
            Sleep(50);
    }
}

bool ParseHex(const char* text, std::vector<BYTE>* out)
{
    const size_t n = strlen(text);
    if (n == 0 || n % 2)
        return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = NULL;
        const unsigned long v = strtoul(pair, &end, 16);
        if (*end)
            return false;
        out->push_back((BYTE)v);
    }
    return true;
}

bool Write(HANDLE h, const std::vector<BYTE>& bytes)
{
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL)) {
        Say("write failed %lu", GetLastError());
        return false;
    }
    Say("wrote %lu", written);
    return true;
}

void ReadReply(HANDLE h)
{
    BYTE buf[4];
    DWORD total = 0;
    while (total < sizeof buf) {
        DWORD got = 0;
        if (!ReadFile(h, buf + total, (DWORD)sizeof buf - total, &got, NULL)) {
            Say("drop %lu", GetLastError());
            return;
        }
        total += got;
    }
    Say("reply %02X %02X %02X %02X", buf[0], buf[1], buf[2], buf[3]);
}

void WaitForStdinEnd()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buf[64];
    DWORD got = 0;
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buf, sizeof buf, &got, NULL) && got)
        ;
}

// Reads standard input up to the end of one line, byte by byte, so that
// what follows stays there for the next step.
void WaitForStdinLine()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char c = 0;
    DWORD got = 0;
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, &c, 1, &got, NULL) && got && c != '\n')
        ;
}

volatile LONG g_stdinEnded = 0;

DWORD WINAPI StdinWatch(LPVOID)
{
    WaitForStdinEnd();
    InterlockedExchange(&g_stdinEnded, 1);
    return 0;
}

// A pipe of our own: one instance, and nobody else's.
HANDLE CreateInstance(const char* name)
{
    return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                            0, 0, NULL);
}

// Tries to take the name until standard input ends; what was got is given
// back at once. An instance that came out of another pipe's (the system let
// us add one where it should have refused) counts as joined, not taken.
void Squat(const char* name)
{
    HANDLE watch = CreateThread(NULL, 0, StdinWatch, NULL, 0, NULL);
    Say("squatting");
    unsigned long tries = 0, took = 0, joined = 0;
    while (watch && !g_stdinEnded) {
        HANDLE h = CreateInstance(name);
        ++tries;
        if (h != INVALID_HANDLE_VALUE) {
            DWORD maxInstances = 0;
            if (GetNamedPipeInfo(h, NULL, NULL, NULL, &maxInstances) && maxInstances == 1)
                ++took;
            else
                ++joined;
            CloseHandle(h);
        }
    }
    if (watch) {
        WaitForSingleObject(watch, INFINITE);
        CloseHandle(watch);
    }
    Say("squatted %lu of %lu, joined %lu", took, tries, joined);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: pipeclient <pipe name> <step>...\n");
        return 2;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    HANDLE owned = INVALID_HANDLE_VALUE;
    bool everConnected = false;
    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (strcmp(step, "own") == 0) {
            owned = CreateInstance(argv[1]);
            if (owned == INVALID_HANDLE_VALUE)
                Say("own failed %lu", GetLastError());
            else
                Say("owned");
            continue;
        }
        if (strcmp(step, "squat") == 0) {
            Squat(argv[1]);
            continue;
        }
        if (strcmp(step, "hold") == 0) {
            Say("holding");
            WaitForStdinLine();
            Say("held");
            continue;
        }
        const bool needsLink = strncmp(step, "c:", 2) == 0 || strncmp(step, "w:", 2) == 0 || strcmp(step, "r") == 0;
        if (h == INVALID_HANDLE_VALUE && owned == INVALID_HANDLE_VALUE && (needsLink || !everConnected)) {
            h = Connect(argv[1]);
            if (h == INVALID_HANDLE_VALUE)
                return 1;
            everConnected = true;
            Say("connected");
        }
        if (strncmp(step, "c:", 2) == 0) {
            const unsigned long code = strtoul(step + 2, NULL, 0);
            if (!Write(h, {(BYTE)code, (BYTE)(code >> 8), (BYTE)(code >> 16), (BYTE)(code >> 24)}))
                break;
        } else if (strncmp(step, "w:", 2) == 0) {
            std::vector<BYTE> bytes;
            if (!ParseHex(step + 2, &bytes)) {
                Say("bad step %s", step);
                return 2;
            }
            if (!Write(h, bytes))
                break;
        } else if (strncmp(step, "p:", 2) == 0) {
            Sleep(strtoul(step + 2, NULL, 10));
            Say("paused");
        } else if (strcmp(step, "r") == 0) {
            ReadReply(h);
        } else if (strcmp(step, "stay") == 0) {
            Say("staying");
            WaitForStdinEnd();
        } else if (strcmp(step, "die") == 0) {
            Say("dying");
            TerminateProcess(GetCurrentProcess(), 3);
        } else if (strcmp(step, "close") == 0) {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            h = INVALID_HANDLE_VALUE;
            Say("closed");
        } else {
            Say("bad step %s", step);
            return 2;
        }
    }
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (owned != INVALID_HANDLE_VALUE)
        CloseHandle(owned);
    Say("end");
    return 0;
}
