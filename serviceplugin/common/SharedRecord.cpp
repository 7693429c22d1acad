/*
 * Keeps one process-wide handle to a named file mapping and reads or writes single fields through
 * a short-lived view per access. CreateSharedRecord must succeed before any accessor has an
 * effect. Until then, and after CloseSharedRecord or a failed mapping, getters answer their
 * fallback and setters do nothing. Accessors hold g_lock shared while they map; opening, closing
 * and dropping the handle hold it exclusively, so no handle is closed under a view mapped here.
 */
#include "SharedRecord.h"
#include "HandleOwner.h"
#include "PluginSecurity.h"
#include "SvcSettings.h"

#include <string.h>

namespace R = UserMessageSharedRecord;

namespace {

const int32_t kRollerThreshold = 100000;
const int32_t kPadThreshold = 10000;

// The handle is shared by the host's threads: accesses hold the lock
// shared, opening and closing hold it alone.
SRWLOCK g_lock = SRWLOCK_INIT;
CHandle g_hRecord;
// Holds the last product id read successfully, answered when the record cannot be mapped. It is
// guarded by g_productIdLock.
char g_lastProductId[R::ProductIdLength + 1] = "";
SRWLOCK g_productIdLock = SRWLOCK_INIT;

void ForgetHandle(HANDLE h)
{
    AcquireSRWLockExclusive(&g_lock);
    // The handle may have been closed and reopened between the shared release and this point, so
    // only the handle that failed is closed.
    if (g_hRecord == h)
        g_hRecord.Close();
    ReleaseSRWLockExclusive(&g_lock);
}

// Maps the whole record for one field; a view that cannot be mapped gives
// the handle up. False without a record.
template <class Access>
bool WithView(bool write, Access access)
{
    AcquireSRWLockShared(&g_lock);
    const HANDLE h = g_hRecord;
    if (!h) {
        ReleaseSRWLockShared(&g_lock);
        return false;
    }
    // The whole record is mapped from offset 0, and field offsets count from its start.
    void* view = MapViewOfFile(h, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, R::Size);
    if (view) {
        access(static_cast<BYTE*>(view));
        UnmapViewOfFile(view);
    }
    ReleaseSRWLockShared(&g_lock);
    // Dropping the handle needs the exclusive lock, and an SRW lock held shared cannot be
    // upgraded, so this comes after the release.
    if (!view)
        ForgetHandle(h);
    return view != NULL;
}

int32_t Get32(size_t off, int32_t fallback)
{
    int32_t value = fallback;
    // volatile forces a real load from memory that the other side may change at any time.
    WithView(false, [&](BYTE* p) { value = *reinterpret_cast<volatile int32_t*>(p + off); });
    return value;
}

void Set32(size_t off, int32_t value)
{
    WithView(true, [&](BYTE* p) { *reinterpret_cast<volatile int32_t*>(p + off) = value; });
}

int64_t Get64(size_t off)
{
    int64_t value = 0;
    WithView(false, [&](BYTE* p) { value = *reinterpret_cast<volatile int64_t*>(p + off); });
    return value;
}

void Set64(size_t off, int64_t value)
{
    WithView(true, [&](BYTE* p) { *reinterpret_cast<volatile int64_t*>(p + off) = value; });
}

int32_t UsableThreshold(int32_t value, int32_t fallback)
{
    // For example, 0 or -5 give the fallback, while 1 stays 1.
    return value >= 1 ? value : fallback;
}

}  // namespace

tstring SharedRecordName()
{
    return _T("Global\\") + GetProductName() + _T(" Shared Memory for UserMessage");
}

bool CreateSharedRecord()
{
    AcquireSRWLockExclusive(&g_lock);
    if (!g_hRecord) {
        const tstring name = SharedRecordName();
        // Open first: the service side may have made it, and a user may not
        // create objects in the global namespace.
        HANDLE h = OpenFileMapping(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
        if (!h) {
            // A new record gets the plug-in's DACL. If that DACL cannot be built, nothing is
            // created and the call answers false.
            CPluginSecurity security(SECTION_ALL_ACCESS, kRecordUserRights);
            if (security.Attributes())
                h = CreateFileMapping(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0, (DWORD)R::Size,
                                      name.c_str());
        }
        // Without a handle, the next call tries opening and creating again.
        g_hRecord.Reset(h);
    }
    const bool held = g_hRecord.IsValid();
    ReleaseSRWLockExclusive(&g_lock);
    return held;
}

void CloseSharedRecord()
{
    AcquireSRWLockExclusive(&g_lock);
    g_hRecord.Close();
    ReleaseSRWLockExclusive(&g_lock);
}

int32_t DefaultRollerThreshold()
{
#ifdef SVC_ZDK
    return kRollerThreshold;
#else
    // The ini value replaces the constant only when it is at least 1. A missing ini gives the
    // constant through ReadIniInt's default.
    return UsableThreshold(ReadIniInt(_T("RollerWarnCount"), kRollerThreshold), kRollerThreshold);
#endif
}

int32_t DefaultPadThreshold()
{
#ifdef SVC_ZDK
    return kPadThreshold;
#else
    return UsableThreshold(ReadIniInt(_T("PadWarnCount"), kPadThreshold), kPadThreshold);
#endif
}

int32_t GetDeviceSeen() { return Get32(R::DeviceSeen, 0); }
void SetDeviceSeen(int32_t value) { Set32(R::DeviceSeen, value); }
int32_t GetRollerFresh() { return Get32(R::RollerFresh, 0); }
void SetRollerFresh(int32_t value) { Set32(R::RollerFresh, value); }
int32_t GetRollerCount() { return Get32(R::RollerCount, 0); }
void SetRollerCount(int32_t value) { Set32(R::RollerCount, value); }
int64_t GetRollerResetTime() { return Get64(R::RollerResetTime); }
void SetRollerResetTime(int64_t value) { Set64(R::RollerResetTime, value); }
int32_t GetPadFresh() { return Get32(R::PadFresh, 0); }
void SetPadFresh(int32_t value) { Set32(R::PadFresh, value); }
int32_t GetPadCount() { return Get32(R::PadCount, 0); }
void SetPadCount(int32_t value) { Set32(R::PadCount, value); }
int64_t GetPadResetTime() { return Get64(R::PadResetTime); }
void SetPadResetTime(int64_t value) { Set64(R::PadResetTime, value); }
int32_t GetShutdownRequest() { return Get32(R::ShutdownRequest, 0); }
void SetShutdownRequest(int32_t value) { Set32(R::ShutdownRequest, value); }
void SetRollerThreshold(int32_t value) { Set32(R::RollerThreshold, value); }
void SetPadThreshold(int32_t value) { Set32(R::PadThreshold, value); }

int32_t GetRollerThreshold()
{
    const int32_t fallback = DefaultRollerThreshold();
    // The fallback serves twice: when no record is mapped, and when the stored value is below 1,
    // as in a fresh zero-filled record.
    return UsableThreshold(Get32(R::RollerThreshold, fallback), fallback);
}

int32_t GetPadThreshold()
{
    const int32_t fallback = DefaultPadThreshold();
    return UsableThreshold(Get32(R::PadThreshold, fallback), fallback);
}

void GetProductId(char id[R::ProductIdLength + 1])
{
    char read[R::ProductIdLength + 1] = "";
    // Exclusive, because g_lastProductId is both updated and copied out here.
    AcquireSRWLockExclusive(&g_productIdLock);
    // The writer may be another process: stop at 16 characters whatever
    // the record holds.
    if (WithView(false, [&](BYTE* p) { memcpy(read, p + R::ProductId, R::ProductIdLength); })) {
        read[R::ProductIdLength] = 0;
        memcpy(g_lastProductId, read, sizeof read);
    }
    memcpy(id, g_lastProductId, sizeof g_lastProductId);
    ReleaseSRWLockExclusive(&g_productIdLock);
}

void SetProductId(const char* id)
{
    char text[R::ProductIdLength + 1] = "";
    // strncpy stops after ProductIdLength characters without a terminator, which the next line
    // adds. A null id writes an empty id, and ProductIdLength + 1 bytes go to the record.
    if (id)
        strncpy(text, id, R::ProductIdLength);
    text[R::ProductIdLength] = 0;
    WithView(true, [&](BYTE* p) { memcpy(p + R::ProductId, text, sizeof text); });
}
