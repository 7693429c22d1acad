#pragma once
// ASPI for Win32 (WNASPI32.dll): the request blocks, codes and entry points
// the tool's ASPI transport and the emulator's stand-in both use.
//
// The execute request is 80 bytes in both widths: the device error keeps the
// whole finished request and reads the status at byte 1 and the sense area
// at byte 64. In a 64-bit build the two pointer fields grow by four bytes
// each and the reserved block before the CDB shrinks by the same eight, so
// every byte field, the CDB and the sense area stay where they are.
#include <windows.h>

#include <cstddef>

// Commands (SRB_Cmd).
const BYTE SC_HA_INQUIRY = 0x00;
const BYTE SC_GET_DEV_TYPE = 0x01;
const BYTE SC_EXEC_SCSI_CMD = 0x02;
const BYTE SC_ABORT_SRB = 0x03;
const BYTE SC_RESET_DEV = 0x04;
const BYTE SC_GET_DISK_INFO = 0x06;
const BYTE SC_RESCAN_SCSI_BUS = 0x07;

// Request status (SRB_Status; also the answer of SendASPI32Command, and bits
// 8-15 of GetASPI32SupportInfo).
const BYTE SS_PENDING = 0x00;
const BYTE SS_COMP = 0x01;
const BYTE SS_ABORTED = 0x02;
const BYTE SS_ABORT_FAIL = 0x03;
const BYTE SS_ERR = 0x04;
const BYTE SS_INVALID_CMD = 0x80;
const BYTE SS_INVALID_HA = 0x81;
const BYTE SS_NO_DEVICE = 0x82;
const BYTE SS_INVALID_SRB = 0xE0;
const BYTE SS_FAILED_INIT = 0xE4;
const BYTE SS_ASPI_IS_BUSY = 0xE5;
const BYTE SS_BUFFER_TOO_BIG = 0xE6;
const BYTE SS_NO_ADAPTERS = 0xE8;

// Host adapter status (SRB_HaStat).
const BYTE HASTAT_OK = 0x00;
const BYTE HASTAT_TIMEOUT = 0x09;
const BYTE HASTAT_SEL_TO = 0x11;
const BYTE HASTAT_DO_DU = 0x12;

// Target status (SRB_TargStat).
const BYTE STATUS_GOOD = 0x00;
const BYTE STATUS_CHKCOND = 0x02;
const BYTE STATUS_BUSY = 0x08;

// Request flags (SRB_Flags).
const BYTE SRB_POSTING = 0x01;
const BYTE SRB_ENABLE_RESIDUAL_COUNT = 0x04;
const BYTE SRB_DIR_IN = 0x08;
const BYTE SRB_DIR_OUT = 0x10;
const BYTE SRB_EVENT_NOTIFY = 0x40;

const BYTE SENSE_LEN = 14;

#pragma pack(push, 1)

// Common head of every request.
struct SRB_Header {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};

// Command 0.
struct SRB_HAInquiry {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    BYTE HA_Unique[16];
    WORD HA_Rsvd1;
};

// Command 2.
struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    void* SRB_PostProc;  // the event to set, with SRB_EVENT_NOTIFY
    BYTE SRB_Rsvd2[28 - 2 * sizeof(void*)];
    BYTE CDBByte[16];
    BYTE SenseArea[SENSE_LEN + 2];
};

// Command 7.
struct SRB_RescanPort {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};

// GetASPI32Buffer / FreeASPI32Buffer.
struct ASPI32BUFF {
    BYTE* AB_BufPointer;
    DWORD AB_BufLen;
    DWORD AB_ZeroFill;
    DWORD AB_Reserved;
};

#pragma pack(pop)

static_assert(sizeof(SRB_Header) == 8, "request head");
static_assert(sizeof(SRB_HAInquiry) == 60, "host adapter inquiry");
static_assert(sizeof(SRB_RescanPort) == 8, "rescan request");
static_assert(sizeof(SRB_ExecSCSICmd) == 80, "execute request");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Status) == 1, "request status");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16, "data pointer");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_HaStat) == 8 + sizeof(void*) + 10, "host adapter status");
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48, "command block");
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64, "sense area");

// Entry points; ASPI exports them with the C calling convention.
extern "C" {
typedef DWORD(__cdecl* PFN_SendASPI32Command)(void* pSrb);
typedef DWORD(__cdecl* PFN_GetASPI32SupportInfo)(void);
typedef BOOL(__cdecl* PFN_GetASPI32Buffer)(ASPI32BUFF* pBuffer);
typedef BOOL(__cdecl* PFN_FreeASPI32Buffer)(ASPI32BUFF* pBuffer);
typedef BOOL(__cdecl* PFN_TranslateASPI32Address)(DWORD* pPath, DWORD* pDevNode);
}

// GetASPI32SupportInfo: status in bits 8-15, host adapter count in bits 0-7.
inline BYTE AspiSupportStatus(DWORD info)
{
    return (BYTE)((info >> 8) & 0xFF);
}
inline BYTE AspiAdapterCount(DWORD info)
{
    return (BYTE)(info & 0xFF);
}
