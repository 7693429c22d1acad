#pragma once
// Command blocks and data pages. Each is a CMsgBuffer holding the bytes that
// go to the scanner, built from the constant template of its command or page
// (CommandBlocks.h) and then patched through the big-endian accessors.
#include "MsgBuffer.h"
#include "CommandBlocks.h"

class CCDB : public CMsgBuffer {
public:
    CCDB() = default;
    CCDB(const BYTE* pTemplate, INT_PTR nLength);
};

class CPageData : public CCDB {
public:
    CPageData() = default;
    CPageData(const BYTE* pTemplate, INT_PTR nLength) : CCDB(pTemplate, nLength) {}
};

// The 128-byte counter or device-settings page.
class CServiceData : public CPageData {
public:
    CServiceData();
};

// READ(10): data type at 2, qualifier at 5, transfer length at 6-8.
class CCDB_Read : public CCDB {
public:
    CCDB_Read();
};

class CCDB_SetWindow : public CCDB {
public:
    CCDB_SetWindow();
};

// SET WINDOW parameter list: header and one window descriptor.
class CCDB_SetWindowData : public CPageData {
public:
    CCDB_SetWindowData();
};

class CCDB_DefineScanModeData : public CPageData {
public:
    CCDB_DefineScanModeData();
};

class CCDB_DefineFilterScanModeData : public CPageData {
public:
    CCDB_DefineFilterScanModeData();
};

class CCDB_DefineAddScanModeData : public CPageData {
public:
    CCDB_DefineAddScanModeData();
};

class CCDB_DefineImprinterScanModeData : public CPageData {
public:
    CCDB_DefineImprinterScanModeData();
};

// The 40-byte analog front-end page.
class CCDB_AdjustData : public CPageData {
public:
    CCDB_AdjustData();
};

// The 176-byte light-adjustment page.
class CCDB_LightAdjMode : public CPageData {
public:
    CCDB_LightAdjMode();
};
