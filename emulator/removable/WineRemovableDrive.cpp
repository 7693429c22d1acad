/*
 * Makes a removable drive for the emulated scanner. Create makes a new folder under the temporary
 * path with zero-filled transfer.dat and Indata.dat. It turns the folder into a Unix path with
 * kernel32's wine_get_unix_file_name. Under a mutex shared by name, it then maps the first free
 * letter from Y down to D onto that path with Wine's define-drive request. Remove drops the letter
 * and then the files. Create calls Remove first and on each failure, so a failed Create undoes
 * what it made.
 */
#include "WineRemovableDrive.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

namespace txemu {

namespace {

// Wine's own mount-manager request (not in the platform SDK).
const DWORD IoctlDefineUnixDrive = CTL_CODE(0x6d, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// Fixed head of the request; the NUL-terminated Unix path follows it at mountPointOffset, and the
// device and label offsets stay zero.
struct UnixDriveRequest {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDev;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};

// Letters are taken by several test processes of one prefix at once.
class LetterLock {
public:
    // Waits at most 10 seconds for the mutex; after a timeout the caller goes on without it.
    LetterLock() : m_h(CreateMutexA(nullptr, FALSE, "TxEmuRemovableDriveLetters"))
    {
        if (m_h)
            WaitForSingleObject(m_h, 10000);
    }
    ~LetterLock()
    {
        if (m_h) {
            ReleaseMutex(m_h);
            CloseHandle(m_h);
        }
    }

private:
    HANDLE m_h;
};

// Sends a buffered request with no output; true only when the control call succeeds.
bool MountManager(const std::vector<BYTE>& request)
{
    HANDLE h = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, IoctlDefineUnixDrive, (void*)request.data(), (DWORD)request.size(), nullptr, 0,
                              &got, nullptr);
    CloseHandle(h);
    return ok != FALSE;
}

}  // namespace

// CREATE_ALWAYS replaces an existing file, so the file ends up exactly n bytes long.
bool WriteFilledFile(const std::string& path, size_t n, unsigned char b)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned char> bytes(n, b);
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)n, &done, nullptr) && done == n;
    CloseHandle(h);
    return ok != FALSE;
}

std::string WineRemovableDrive::Root() const
{
    // Empty while no letter is mapped.
    return m_letter ? std::string(1, m_letter) + ":\\" : std::string();
}

bool WineRemovableDrive::Define(char letter, const std::string& unixPath)
{
    // One zeroed buffer holds the head followed by the path and its NUL.
    std::vector<BYTE> req(sizeof(UnixDriveRequest) + unixPath.size() + 1, 0);
    UnixDriveRequest* r = (UnixDriveRequest*)req.data();
    r->size = (ULONG)req.size();
    r->type = DRIVE_REMOVABLE;
    // The letter is lower-cased: 'R' - 'A' + 'a' gives 'r', so an upper-case letter is expected.
    r->letter = (WCHAR)(letter - 'A' + 'a');
    r->mountPointOffset = sizeof(UnixDriveRequest);
    memcpy(req.data() + sizeof(UnixDriveRequest), unixPath.c_str(), unixPath.size() + 1);
    return MountManager(req);
}

bool WineRemovableDrive::Undefine(char letter)
{
    std::vector<BYTE> req(sizeof(UnixDriveRequest), 0);
    UnixDriveRequest* r = (UnixDriveRequest*)req.data();
    r->size = (ULONG)req.size();
    // Same head with type DRIVE_NO_ROOT_DIR and no path appended.
    r->type = DRIVE_NO_ROOT_DIR;
    r->letter = (WCHAR)(letter - 'A' + 'a');
    return MountManager(req);
}

bool WineRemovableDrive::Create(size_t transferSize, size_t indataSize, std::string* error)
{
    // Drops any earlier drive first, so one object holds at most one drive.
    Remove();
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        Remove();
        return false;
    };
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        return fail("no temporary folder");
    char dir[MAX_PATH];
    if (!GetTempFileNameA(temp, "rmd", 0, dir))
        return fail("no temporary name");
    // GetTempFileNameA creates an empty file to reserve the unique name; deleting it lets a folder
    // of that name take its place.
    DeleteFileA(dir);
    if (!CreateDirectoryA(dir, nullptr))
        return fail("cannot create the drive folder");
    m_folder = std::string(dir) + "\\";
    if (!WriteFilledFile(m_folder + "transfer.dat", transferSize, 0) ||
        !WriteFilledFile(m_folder + "Indata.dat", indataSize, 0))
        return fail("cannot create the channel files");

    typedef char*(CDECL * UnixName)(LPCWSTR);
    UnixName toUnix = (UnixName)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!toUnix)
        return fail("not running under wine");
    // Each char becomes one WCHAR.
    std::wstring wdir(dir, dir + strlen(dir));
    char* unixPath = toUnix(wdir.c_str());
    if (!unixPath)
        return fail("no unix path for the drive folder");
    std::string mountPoint = unixPath;
    // The returned string lives on the process heap and is freed once copied.
    HeapFree(GetProcessHeap(), 0, unixPath);

    LetterLock lock;
    // Bit 0 stands for A, so D is bit 3.
    DWORD used = GetLogicalDrives();
    for (char c = 'Y'; c >= 'D'; --c) {
        if (used & (1u << (c - 'A')))
            continue;
        // A refusal ends the search instead of trying the next letter.
        if (!Define(c, mountPoint))
            return fail("the mount manager refused the drive");
        m_letter = c;
        return true;
    }
    return fail("no free drive letter");
}

void WineRemovableDrive::Remove()
{
    if (m_letter) {
        // Undefining takes the same lock, so a letter is not freed while another process is
        // choosing one.
        LetterLock lock;
        Undefine(m_letter);
        m_letter = 0;
    }
    if (!m_folder.empty()) {
        // The files go first because RemoveDirectoryA removes only an empty folder.
        DeleteFileA((m_folder + "transfer.dat").c_str());
        DeleteFileA((m_folder + "Indata.dat").c_str());
        RemoveDirectoryA(m_folder.c_str());
        m_folder.clear();
    }
}

}  // namespace txemu
