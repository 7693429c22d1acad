// recordtool: pokes and reads fields of a plug-in's shared record from a
// process of its own, as the other side of the record would.
// Usage: recordtool <record name> <step>...
//   get <field>           prints "<field> <value>"
//   set <field> <value>   writes the field (decimal, or 0x... hex)
//   dump                  prints every field
// Fields: seen rollerfresh rollercount rollerthreshold rollertime padfresh
// padcount padthreshold padtime shutdown productid. The record must exist
// already (the service side or a test holds it). Each field is read or
// written whole, one mapping of the view per access, as the plug-ins do.
// Exit code: 0 done, 1 bad command line, 2 no such record, 3 view failed.
#include "UserMessageSharedRecord.h"

#include <windows.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace R = UserMessageSharedRecord;

namespace {

enum Kind { Int32, Int64, Text };

struct Field {
    const char* name;
    size_t offset;
    Kind kind;
};

const Field kFields[] = {
    {"seen", R::DeviceSeen, Int32},
    {"rollerfresh", R::RollerFresh, Int32},
    {"rollercount", R::RollerCount, Int32},
    {"rollerthreshold", R::RollerThreshold, Int32},
    {"rollertime", R::RollerResetTime, Int64},
    {"padfresh", R::PadFresh, Int32},
    {"padcount", R::PadCount, Int32},
    {"padthreshold", R::PadThreshold, Int32},
    {"padtime", R::PadResetTime, Int64},
    {"shutdown", R::ShutdownRequest, Int32},
    {"productid", R::ProductId, Text},
};

const Field* FindField(const char* name)
{
    for (const Field& f : kFields)
        if (_stricmp(f.name, name) == 0)
            return &f;
    return NULL;
}

bool ParseNumber(const char* text, Kind kind, long long* value)
{
    errno = 0;
    char* end = NULL;
    const long long v = strtoll(text, &end, 0);
    if (errno || end == text || *end)
        return false;
    if (kind == Int32 && (v < INT32_MIN || v > UINT32_MAX))
        return false;
    *value = v;
    return true;
}

void Print(const Field& f, const BYTE* view)
{
    const BYTE* p = view + f.offset;
    if (f.kind == Int32)
        printf("%s %ld\n", f.name, (long)*reinterpret_cast<const volatile int32_t*>(p));
    else if (f.kind == Int64)
        printf("%s %lld\n", f.name, (long long)*reinterpret_cast<const volatile int64_t*>(p));
    else
        printf("%s %.*s\n", f.name, (int)R::ProductIdLength, reinterpret_cast<const char*>(p));
    fflush(stdout);
}

void Write(const Field& f, BYTE* view, const char* value, long long number)
{
    BYTE* p = view + f.offset;
    if (f.kind == Int32) {
        *reinterpret_cast<volatile int32_t*>(p) = (int32_t)number;
    } else if (f.kind == Int64) {
        *reinterpret_cast<volatile int64_t*>(p) = number;
    } else {
        char id[R::ProductIdLength + 1] = {};
        strncpy(id, value, R::ProductIdLength);
        memcpy(p, id, sizeof id);
    }
}

int Usage(const char* why)
{
    fprintf(stderr, "recordtool: %s\nusage: recordtool <record name> (get <field> | set <field> <value> | dump)...\n",
            why);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage("no step");
    // Check the whole command line first: a bad step changes nothing.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "dump") == 0)
            continue;
        const bool set = strcmp(argv[i], "set") == 0;
        if (!set && strcmp(argv[i], "get") != 0)
            return Usage("unknown step");
        if (i + 1 >= argc || !FindField(argv[i + 1]))
            return Usage("unknown field");
        ++i;
        if (set) {
            long long number = 0;
            if (i + 1 >= argc)
                return Usage("no value");
            if (FindField(argv[i])->kind != Text && !ParseNumber(argv[i + 1], FindField(argv[i])->kind, &number))
                return Usage("bad value");
            ++i;
        }
    }
    HANDLE h = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, argv[1]);
    if (!h) {
        fprintf(stderr, "recordtool: cannot open %s: %lu\n", argv[1], GetLastError());
        return 2;
    }
    int rc = 0;
    for (int i = 2; i < argc && rc == 0; ++i) {
        const bool dump = strcmp(argv[i], "dump") == 0;
        const bool set = !dump && strcmp(argv[i], "set") == 0;
        BYTE* view = static_cast<BYTE*>(MapViewOfFile(h, set ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, R::Size));
        if (!view) {
            fprintf(stderr, "recordtool: cannot map %s: %lu\n", argv[1], GetLastError());
            rc = 3;
            break;
        }
        if (dump) {
            for (const Field& f : kFields)
                Print(f, view);
        } else {
            const Field& f = *FindField(argv[++i]);
            if (set) {
                long long number = 0;
                const char* value = argv[++i];
                ParseNumber(value, f.kind, &number);
                Write(f, view, value, number);
            } else {
                Print(f, view);
            }
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(h);
    return rc;
}
