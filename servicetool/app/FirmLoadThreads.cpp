// The firmware-load workers: the producer cuts the file into region blocks
// and feeds the writer, the writer erases, writes and compares them, the
// delay thread marks the end of the device's restart.
#include "FirmLoadDialog.h"

#include "AddressDataList.h"
#include "DebugLog.h"
#include "FirmLoadImage.h"
#include "FirmwareWriter.h"
#include "FlashMap.h"
#include "Localization.h"
#include "ScannerParvane.h"

#include <cstring>

namespace {

void PostStatus(CMessageQueue& queue, int nCode, const char* pszText)
{
    queue.Post(new CMessageString(nCode, pszText));
}

} // namespace

UINT CFirmLoadDialog::LoadFirmwareThread(LPVOID pDialog)
{
    return static_cast<CFirmLoadDialog*>(pDialog)->LoadFirmware();
}

UINT CFirmLoadDialog::WriteVerifyThread(LPVOID pDialog)
{
    return static_cast<CFirmLoadDialog*>(pDialog)->WriteVerify();
}

UINT CFirmLoadDialog::DelayThread(LPVOID pDialog)
{
    CFirmLoadDialog* pThis = static_cast<CFirmLoadDialog*>(pDialog);
    pThis->WaitRestartDelay();
    InterlockedExchange(&pThis->m_bDelayDone, 1);
    return 0;
}

void CFirmLoadDialog::WaitRestartDelay()
{
    WaitUnlessClosing(m_dwRestartDelayMs);
}

void CFirmLoadDialog::WaitUnlessClosing(DWORD ms)
{
    if (m_hClosing)
        WaitForSingleObject(m_hClosing, ms);
    else
        Sleep(ms); // no event to cut it short: the wait still holds
}

void CFirmLoadDialog::CutDelayShort()
{
    if (m_hClosing)
        SetEvent(m_hClosing);
}

BOOL CFirmLoadDialog::IsClosing() const
{
    return m_hClosing && WaitForSingleObject(m_hClosing, 0) == WAIT_OBJECT_0;
}

void CFirmLoadDialog::StartDelay()
{
    if (m_pDelayThread)
        return;
    m_pDelayThread = AfxBeginThread(DelayThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pDelayThread) {
        // No thread: wait here instead.
        WaitRestartDelay();
        InterlockedExchange(&m_bDelayDone, 1);
        return;
    }
    m_pDelayThread->m_bAutoDelete = FALSE;
    m_pDelayThread->ResumeThread();
}

void CFirmLoadDialog::WaitForDelay()
{
    if (m_pDelayThread)
        m_pDelayThread->Join();
}

CCmdErrorPtr CFirmLoadDialog::ReselectAfterRestart()
{
    StartDelay();
    WaitForDelay();
    // A dialog on its way out talks to the device no more.
    if (IsClosing())
        return CCmdErrorPtr(new CCmdError(TranslateString("Failure Loading")));
    // Without a device the writer would send every block into nothing. A
    // transport may load while the device is still away (the selection asks
    // nothing of it), so the device must answer before the writer starts.
    // The transport's own error says little here ("Unknown error."): the
    // device simply is not there.
    BOOL bFound = FALSE;
    try {
        CScanner* pScanner = AfxGetScanner();
        bFound = pScanner->SelectInterface(CScanner::InitNoInquiry | CScanner::InitBootMode);
        if (bFound)
            pScanner->CmdTestUnitReady();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        bFound = FALSE;
    }
    return bFound ? nullptr : CCmdErrorPtr(new CCmdError(TranslateString("No Devices Found.")));
}

void CFirmLoadDialog::DeleteKeptBlocks()
{
    for (CAddressData* pBlock : m_KeptBlocks)
        delete pBlock;
    m_KeptBlocks.clear();
}

UINT CFirmLoadDialog::FailLoading()
{
    m_WorkQueue.Post(new CMessageEnd);
    m_WorkQueue.SkipUntilType(MSGTYPE_END);
    DeleteKeptBlocks();
    // The device went into its boot program for this load: find it again,
    // so that the tool still reaches it with nothing written.
    if (m_bRestarted)
        ReselectAfterRestart();
    m_strFailureCaption = FailureCaption;
    m_strFailure = TranslateString("Failure Loading");
    m_DisplayQueue.Post(new CMessageEnd);
    return 0;
}

UINT CFirmLoadDialog::LoadFirmware()
{
    CScanner* pScanner = AfxGetScanner();
    PostStatus(m_DisplayQueue, MSGCODE_STATUSTEXT, TranslateString("Reading file..."));
    DWORD dwWriteTotal = 0;
    try {
        CAddressDataList records;
        const DWORD dwDeclared = records.Load(m_strFilePath);
        m_DisplayQueue.Post(new CMessageLong(CodeRange, (int)RoundUpFirmwareRange(dwDeclared)));

        m_WorkQueue.Post(new CMessageStart);
        m_WorkQueue.Post(new CMessagePageStart);

        CFlashMap* pMainMap = pScanner->GetFlashMap();
        CFlashMap* pSubMap = pScanner->GetSubFlashMap();
        if (!pMainMap || !pSubMap)
            return FailLoading();
        // Read while the main firmware still runs: the restart below takes
        // the device off the bus, and a read that finds nothing would choose
        // area 0 whatever the firmware is.
        CString strName, strVersion;
        const int bVersionRead = pScanner->CmdReadDeviceVersion(0, strName, strVersion);
        const int nSubArea = SelectSubFlashArea(bVersionRead, strVersion);

        const CString strCreating = TranslateString("Creating data...");
        const CString strWriting = TranslateString("Writing data...");
        FirmwareCutEvents events;
        events.onRegion = [&](DWORD dwAddress) {
            PostStatus(m_DisplayQueue, MSGCODE_STATUSTEXT, FormatCreatingDataStatus(strCreating, dwAddress));
        };
        events.onBlock = [&](CAddressData* pBlock) {
            m_KeptBlocks.push_back(new CAddressData(*pBlock));
            PostStatus(m_WorkQueue, MSGCODE_STATUSTEXT, strWriting);
            m_WorkQueue.Post(pBlock);
        };
        dwWriteTotal = CutFirmwareImage(records, *pMainMap, *pSubMap, nSubArea, events);
        if (dwWriteTotal == 0) {
            DebugLog("Firmware file %s: no data for any flash region\n", (const char*)m_strFilePath);
            return FailLoading();
        }

        // Only a file that gives something to write restarts the device.
        if (!pScanner->m_bBootMode) {
            try {
                pScanner->CmdRestartInBootMode();
            } catch (CCmdError* e) {
                m_pWriterError.reset(e);
                m_nFailedClose = IDOK;
                m_WorkQueue.RemoveAllMessages();
                DeleteKeptBlocks();
                m_DisplayQueue.Post(new CMessageEnd);
                return 0;
            }
            pScanner->m_bBootMode = 1;
            m_bRestarted = TRUE;
        }

        if (CCmdErrorPtr error = ReselectAfterRestart()) {
            m_pWriterError = std::move(error);
            m_WorkQueue.RemoveAllMessages();
            DeleteKeptBlocks();
            m_DisplayQueue.Post(new CMessageEnd);
            return 0;
        }

        ResetEvent(m_hWriterDone);
        m_pWriteThread = AfxBeginThread(WriteVerifyThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        if (!m_pWriteThread)
            return FailLoading();
        m_pWriteThread->m_bAutoDelete = FALSE;
        m_pWriteThread->ResumeThread();
    } catch (const CFirmwareFileError&) {
        return FailLoading(); // the file could not be opened or read
    } catch (const CSRecordFileError& e) {
        DebugLog("Firmware file %s, line %d: %s\n", (const char*)m_strFilePath, e.GetFault().nLine,
                 (const char*)e.GetFault().strReason);
        return FailLoading();
    } catch (const CRecordDecodeError&) {
        return FailLoading();
    } catch (const CFlashRegionError&) {
        return FailLoading();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        return FailLoading();
    } catch (...) {
        return FailLoading(); // out of memory for the blocks
    }

    // The writer runs: it takes the rest of the run from here.
    m_DisplayQueue.Post(new CMessageLong(CodeRange, (int)dwWriteTotal));
    PostStatus(m_WorkQueue, MSGCODE_STATUSTEXT, TranslateString("Write data completed."));
    m_WorkQueue.Post(new CMessagePageEnd);
    PostStatus(m_WorkQueue, MSGCODE_STATUSTEXT2, TranslateString("Compare data..."));
    m_WorkQueue.Post(new CMessagePageStart);
    for (CAddressData* pBlock : m_KeptBlocks)
        m_WorkQueue.Post(pBlock);
    m_KeptBlocks.clear();
    PostStatus(m_WorkQueue, MSGCODE_STATUSTEXT2, TranslateString("Compare data completed."));
    m_WorkQueue.Post(new CMessagePageEnd);
    m_WorkQueue.Post(new CMessageEnd);

    WaitForSingleObject(m_hWriterDone, INFINITE);
    m_pWriteThread->Join();
    DWORD dwExit = 0;
    m_pWriteThread->GetExitCodeThread(&dwExit);
    delete m_pWriteThread;
    m_pWriteThread = nullptr;
    m_WorkQueue.RemoveAllMessages();
    return dwExit == AFX_THREAD_EXCEPTION_EXIT ? 0 : dwExit;
}

UINT CFirmLoadDialog::WriteVerify()
{
    CMessage* pEnd = nullptr;
    CCmdErrorPtr error;
    try {
        pEnd = WriteAndCompareFirmware(*AfxGetScanner(), m_WorkQueue, m_DisplayQueue, &m_bFlashChanged);
    } catch (CCmdError* e) {
        error.reset(e);
    } catch (...) {
        error.reset(new CCmdError(TranslateString("Failure Loading")));
    }
    if (error) {
        m_pWriterError = std::move(error);
        m_WorkQueue.SkipUntilType(MSGTYPE_END);
        m_DisplayQueue.Post(new CMessageEnd);
        SetEvent(m_hWriterDone);
        return 0;
    }
    m_DisplayQueue.Post(pEnd);
    // The unit takes its time after the last block; a dialog on its way out
    // does not hold its close for it (the reselect on close waits for the
    // unit anyway).
    WaitUnlessClosing(WriterSettleMs);
    m_nWriterResult = 1;
    SetEvent(m_hWriterDone);
    return 1;
}
