#pragma once
// Test control of the emulated scanner: extra exports of the sti.dll
// stand-in. CEmuControl binds them from the sti.dll of the calling process
// (loading it from the system folder when nobody has yet), and
// keeps a reference so that the device and its log outlive the tool's own
// loads and unloads of the library.
#include <windows.h>

#include "SystemLibrary.h"

#include <vector>

enum {
    EMU_LOG_ESCAPE = 1,
    EMU_LOG_CREATE = 2,   // CreateDevice; result = its HRESULT
    EMU_LOG_RELEASE = 3,  // last Release of a device object
    EMU_LOG_LOCK = 4,     // LockDevice; value = time-out in ms
    EMU_LOG_UNLOCK = 5,
};

enum {
    EMU_FORM_NONE = 0,
    EMU_FORM_PACKED = 1,
    EMU_FORM_BYREF = 2,
};

// Data fields of a log entry, for EmuGetLogData.
enum {
    EMU_DATA_OUT = 0,       // bytes the block sent (mode 2)
    EMU_DATA_REPLY_IN = 1,  // data area of the reply as the host handed it in (mode 1);
                            // the log keeps its non-zero bytes, up to 256 of them
};

#define EMU_ANY_OPCODE (-1)
// InjectSense and InjectHardwareFault aimed at one vendor command FF 00 <code>.
#define EMU_VENDOR_COMMAND(code) (0x100 | (code))

// Still-image bus: flags of EmuAddDevice.
enum {
    EMU_DEVICE_CREATE_FAILS = 1,  // listed, but CreateDevice refuses it
};
// EMU_LOG_CREATE: value = the device's place in the list, or this when the
// name was not listed.
#define EMU_NO_DEVICE 0xFFFFFFFFu

struct EmuLogEntry {
    DWORD kind;
    DWORD escapeCode;
    DWORD form;
    DWORD inputSize;    // escape input size as passed
    DWORD outputSize;   // escape output size as passed
    DWORD value;        // escape 3 value; lock time-out
    LONG result;        // HRESULT the caller got
    DWORD threadId;     // thread that made the call
    BYTE cdb[16];       // escape 1
    DWORD cdbLength;
    DWORD mode;         // 0 none, 1 in, 2 out
    DWORD dataLength;   // as the request announced it
    DWORD dataOutLength;   // bytes kept of each data field (at most 64 KiB)
    DWORD replyInLength;
    BOOL good;          // the device accepted the command
    BYTE senseKey;      // sense of a failed command
    BYTE asc;
    BYTE ascq;
    BYTE reserved;
};

// Scanning: what the pages hold and how they fail.
enum {
    EMU_SHEET_DOCUMENT = 0,  // a dark backing around a grey ramp
    EMU_SHEET_PATTERN = 1,   // (x + 2y + 64s + 85p) mod 256 at column x, line y, side s, plane p
    EMU_SHEET_CHART = 2,     // both sides: thirds (200, 20, 20), (20, 200, 20), (20, 20, 200) in R, G, B
    EMU_SHEET_REGIST_CHART = 3,  // dark A4 registration chart (8-bit level 20 on an empty path of 230)
};
struct EmuSheet {
    DWORD kind;
    DWORD length;  // 1/1200 inch; 0: A4 (14031)
};
// InjectSense and InjectHardwareFault aimed at one kind-and-code vendor
// command FF 00 <kind> <24-bit code> (the speed read: kind 0x80, code 0xAE).
#define EMU_VENDOR_PARAMETER(kind, code) (0x10000000 | ((kind) << 16) | ((code) & 0xFFFF))
// InjectSense aimed at one page of READ(10) (0x28) or WRITE(10) (0x2A): its
// data type and qualifier (0x8C/0 the counter page, 0x8C/1 the settings).
#define EMU_TRANSFER_PAGE(opcode, type, qualifier) \
    (0x20000000 | (((opcode) & 0xFF) << 16) | (((type) & 0xFF) << 8) | ((qualifier) & 0xFF))

// The controls' pointer types, PFN_Emu<Name>, from the one table of them.
extern "C" {
#define EMU_CONTROL(Name, Result, Params, Verb) typedef Result(__cdecl* PFN_Emu##Name) Params;
#define EMU_COMMAND(Verb)
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
// Device arrival (emulator/sti/DeviceArrival.h): the stand-in's own
// RegisterDeviceNotificationA and UnregisterDeviceNotification, in their shape.
typedef HANDLE(WINAPI* PFN_EmuRegisterDeviceNotification)(HANDLE recipient, LPVOID filter, DWORD flags);
typedef BOOL(WINAPI* PFN_EmuUnregisterDeviceNotification)(HANDLE notify);
}

class CEmuControl {
public:
    // One member a control of EmuControlTable.h (what each does is written
    // there), bound to the sti.dll export Emu<Name>.
#define EMU_CONTROL(Name, Result, Params, Verb) PFN_Emu##Name Name = nullptr;
#define EMU_COMMAND(Verb)
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND

    // The stand-in announces the device leaving and coming back
    // (WM_DEVICECHANGE with a still-image interface whose name holds
    // "VID_%04X&PID_%04X") to windows registered through these. Null when
    // the stand-in lacks them.
    PFN_EmuRegisterDeviceNotification RegisterArrivalWindow = nullptr;
    PFN_EmuUnregisterDeviceNotification UnregisterArrivalWindow = nullptr;

    CEmuControl() = default;
    CEmuControl(const CEmuControl&) = delete;
    CEmuControl& operator=(const CEmuControl&) = delete;
    ~CEmuControl()
    {
        if (m_hSti)
            FreeLibrary(m_hSti);
    }

    // False when the process has no stand-in sti.dll, or one without every
    // control. A process without TX_EMU_STATE gets a scanner of its own
    // first, so that tests running side by side in one prefix do not share
    // one device; children started afterwards inherit it and see the same
    // device. With privateState false (emuctl) it steers the prefix's
    // scanner instead.
    bool Load(bool privateState = true)
    {
        if (m_hSti)
            return true;
        if (privateState)
            UsePrivateStateUnlessSet();
        HMODULE h = LoadSystemLibrary(L"sti.dll");
        if (!h)
            return false;
        bool ok = true;
#define EMU_CONTROL(Name, Result, Params, Verb) ok = Bind(h, Name, "Emu" #Name) && ok;
#define EMU_COMMAND(Verb)
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
        if (!ok) {
            FreeLibrary(h);
            return false;
        }
        Bind(h, RegisterArrivalWindow, "EmuRegisterDeviceNotification");
        Bind(h, UnregisterArrivalWindow, "EmuUnregisterDeviceNotification");
        m_hSti = h;
        return true;
    }

    // The log entries of one kind (EMU_LOG_ESCAPE, ...), oldest first.
    std::vector<EmuLogEntry> Entries(DWORD kind) const
    {
        std::vector<EmuLogEntry> out;
        for (DWORD i = 0, n = GetLogCount(); i < n; ++i) {
            EmuLogEntry e;
            if (GetLogEntry(i, &e) && e.kind == kind)
                out.push_back(e);
        }
        return out;
    }

    // One data field (EMU_DATA_OUT, EMU_DATA_REPLY_IN) of log entry `index`.
    std::vector<BYTE> Data(DWORD index, DWORD which) const
    {
        std::vector<BYTE> v(GetLogData(index, which, NULL, 0));
        if (!v.empty())
            GetLogData(index, which, v.data(), (DWORD)v.size());
        return v;
    }

    // A vendor item whole; empty for an unknown name.
    std::vector<BYTE> VendorItem(const char* name) const
    {
        std::vector<BYTE> v(GetVendorItem(name, NULL, 0));
        if (!v.empty())
            GetVendorItem(name, v.data(), (DWORD)v.size());
        return v;
    }

    // Points the emulated scanner of this process (and of its children) at
    // the state file `path`; takes effect before the stand-in's first use.
    static bool SetStatePath(LPCWSTR path) { return SetEnvironmentVariableW(L"TX_EMU_STATE", path) != FALSE; }

    static void UsePrivateStateUnlessSet()
    {
        WCHAR existing[4];
        if (GetEnvironmentVariableW(L"TX_EMU_STATE", existing, 4) != 0)
            return;
        WCHAR dir[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, dir);
        if (n == 0 || n + 48 >= MAX_PATH)
            return;
        WCHAR path[MAX_PATH];
        wsprintfW(path, L"%sTxEmu-%lu-%lu.state", dir, (unsigned long)GetCurrentProcessId(),
                  (unsigned long)GetTickCount());
        SetStatePath(path);
    }

private:
    template <class F>
    static bool Bind(HMODULE h, F& fn, const char* name)
    {
        fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
        return fn != nullptr;
    }

    HMODULE m_hSti = nullptr;
};

// One control of the stand-in this process has loaded (CEmuControl::Load),
// for a test without a CEmuControl of its own; null without it.
#define EMU_LOADED_CONTROL(Name) FindEmuExport<PFN_Emu##Name>("Emu" #Name)
template <class F>
inline F FindEmuExport(const char* name)
{
    HMODULE h = GetModuleHandleW(L"sti.dll");
    return h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

// Each false without a loaded stand-in, or where its control answers FALSE.
inline bool SetEmuSensorType(DWORD side, DWORD type)
{
    PFN_EmuSetSensorType fn = EMU_LOADED_CONTROL(SetSensorType);
    return fn && fn(side, type) != FALSE;
}
inline bool SetEmuArrivalNameLowerCase(BOOL on)
{
    PFN_EmuSetArrivalNameLowerCase fn = EMU_LOADED_CONTROL(SetArrivalNameLowerCase);
    return fn && (fn(on), true);
}
inline bool SetEmuCounterWriteDropped(BOOL on)
{
    PFN_EmuSetCounterWriteDropped fn = EMU_LOADED_CONTROL(SetCounterWriteDropped);
    return fn && (fn(on), true);
}
inline bool SetEmuBrightWindow(DWORD factor)
{
    PFN_EmuSetBrightWindow fn = EMU_LOADED_CONTROL(SetBrightWindow);
    return fn && fn(factor) != FALSE;
}
inline bool SetEmuWindowExposure(BYTE window, DWORD percent)
{
    PFN_EmuSetWindowExposure fn = EMU_LOADED_CONTROL(SetWindowExposure);
    return fn && fn(window, percent) != FALSE;
}
