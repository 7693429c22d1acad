/*
 * Runs the engineers' test bench. OnCommand sends each button click to one handler. Each handler
 * fetches the current scanner from AfxGetScanner, does nothing when there is none, and shows a
 * CCmdError thrown by a scanner command in an error box. Long waits stay off the window's thread:
 * the reconnect test runs on a CWaitDialog worker, and a restart that waits disables the dialog
 * and lets a one-shot timer select the scanner again. The power LED's blink state and the sleep
 * seam are file-wide, so every instance of the dialog shares them.
 */
#include "TestDlg.h"
#include "HandleOwner.h"

#include "AfxMessageBox.h"
#include "CByteArray.h"
#include "CmdErrorBox.h"
#include "CounterPageRead.h"
#include "DebugLog.h"
#include "DevicePages.h"
#include "DummyScanSettingDlg.h"
#include "FeedSpeedScan.h"
#include "FolderChooser.h"
#include "ImageSensorAdjustment.h"
#include "Localization.h"
#include "RegistDataDlg.h"
#include "FileFilter.h"
#include "ScannerCfgDlg.h"
#include "ScannerParvane.h"
#include "SleepTimeTestDlg.h"
#include "StopWatch.h"
#include "TempDescriptorIDDlg.h"
#include "TestBenchText.h"
#include "TranslateDialog.h"
#include "WaitDeviceArrival.h"
#include "WaitDialog.h"
#include "WhiteBlackCapture.h"

#include <commctrl.h>
#include <shlobj.h>

#include <vector>

namespace {

// Whether the power LED was last told to blink; shared by every bench.
BOOL g_bPowerLEDBlink = FALSE;
// When this is null, Wait falls back to Sleep; SetSleepFunction replaces it for every instance.
TESTDLG_SLEEP g_pfnSleep = nullptr;

void Wait(DWORD dwMilliseconds)
{
    if (g_pfnSleep)
        g_pfnSleep(dwMilliseconds);
    else
        Sleep(dwMilliseconds);
}

const struct {
    DWORD dwStart;
    DWORD dwLength;
    int nID;
} kChecksumAreas[] = {
    {0x10000000, 0x10000, IDC_TEST_SUM_BOOT},
    {0x10010000, 0x70000, IDC_TEST_SUM_MAIN},
    {0x10100000, 0x700000, IDC_TEST_SUM_FIRST},
    {0x10800000, 0x700000, IDC_TEST_SUM_SECOND},
};

// Every read of the speed test starts here, the same address as the boot area's checksum.
const DWORD kReadBufferAddress = 0x10000000;

} // namespace

CTestDlg::CTestDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CTestDlg::IsPowerLEDBlinking()
{
    return g_bPowerLEDBlink;
}

void CTestDlg::SetSleepFunction(TESTDLG_SLEEP pfnSleep)
{
    g_pfnSleep = pfnSleep;
}

BOOL CTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The spin ranges match the caps that ReadBufferFieldValue applies, so the arrows cannot show
    // a value that the test would cut.
    SendDlgItemMessage(IDC_TEST_BYTES_SPIN, UDM_SETRANGE32, 0, (LPARAM)ReadBufferMaxBytes);
    SendDlgItemMessage(IDC_TEST_COUNT_SPIN, UDM_SETRANGE32, 0, (LPARAM)ReadBufferMaxCount);
    // Fills the serial and delay edits from the scanner at once; with no scanner they keep the
    // resource's text.
    OnGetSerialNumber();
    OnGetDelayData();
    for (const char* mode : kFeedSpeedModes)
        SendDlgItemMessage(IDC_TEST_SPEED_MODE, CB_ADDSTRING, 0, (LPARAM)mode);
    // Selects the first entry, 300 dpi colour.
    SendDlgItemMessage(IDC_TEST_SPEED_MODE, CB_SETCURSEL, 0);
    // These three buttons are enabled and shown whatever the resource sets.
    for (int nID : {IDC_TEST_DUMMY_SCAN, IDC_TEST_SCANNER_CFG, IDC_TEST_SLEEP}) {
        if (CWnd* pButton = GetDlgItem(nID)) {
            pButton->EnableWindow(TRUE);
            pButton->ShowWindow(SW_SHOW);
        }
    }
    return TRUE;
}

BOOL CTestDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are dispatched here; other notifications, such as edit changes, go to the
    // base class.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_TEST_CLOSE:
        EndDialog(IDOK);
        break;
    case IDC_TEST_RECONNECT:
        OnReconnectTest();
        break;
    case IDC_TEST_RESELECT_WAIT:
        OnRestart(FALSE, TRUE);
        break;
    case IDC_TEST_BOOT_WAIT:
        OnRestart(TRUE, TRUE);
        break;
    case IDC_TEST_RESELECT:
        OnRestart(FALSE, FALSE);
        break;
    case IDC_TEST_BOOT:
        OnRestart(TRUE, FALSE);
        break;
    case IDC_TEST_UNLOAD:
        OnUnload();
        break;
    case IDC_TEST_RESET_PROBE:
        OnResetAndProbe();
        break;
    case IDC_TEST_UNIT_READY:
        OnTestUnitReady();
        break;
    case IDC_TEST_INQUIRY:
        OnInquiry();
        break;
    case IDC_TEST_READ_BUFFER:
        OnReadBuffer();
        break;
    case IDC_TEST_BLINK:
        OnBlinkPowerLED();
        break;
    case IDC_TEST_OBJECT_POSITION:
        OnObjectPosition();
        break;
    case IDC_TEST_SERIAL_GET:
        OnGetSerialNumber();
        break;
    case IDC_TEST_SERIAL_SET:
        OnSetSerialNumber();
        break;
    case IDC_TEST_DELAY_GET:
        OnGetDelayData();
        break;
    case IDC_TEST_DELAY_SET:
        OnSetDelayData();
        break;
    case IDC_TEST_CHECKSUM:
        OnCheckSum();
        break;
    case IDC_TEST_KARAYOMI:
        OnKarayomiScan();
        break;
    case IDC_TEST_MEASURE_SPEED:
        OnMeasureSpeed();
        break;
    case IDC_TEST_CAPTURE:
        OnCaptureWhiteBlack();
        break;
    case IDC_TEST_DFD_WAVE:
        OnDfdWave();
        break;
    case IDC_TEST_TEMP_DESCRIPTOR:
    case IDC_TEST_REGIST_DATA:
    case IDC_TEST_SCANNER_CFG:
    case IDC_TEST_SLEEP:
    case IDC_TEST_DUMMY_SCAN:
        // The sub-dialog buttons share one path, and RunSubDialog picks the class from the same
        // id.
        RunSubDialog(LOWORD(wParam));
        break;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
    return TRUE;
}

void CTestDlg::RunSubDialog(int nID)
{
    switch (nID) {
    case IDC_TEST_TEMP_DESCRIPTOR:
        RunDialogTranslated<CTempDescriptorIDDlg>(this);
        break;
    case IDC_TEST_REGIST_DATA:
        RunDialogTranslated<CRegistDataDlg>(this);
        break;
    case IDC_TEST_SCANNER_CFG:
        RunDialogTranslated<CScannerCfgDlg>(this);
        break;
    case IDC_TEST_SLEEP: {
        // The sleep and dummy-scan dialogs are run with DoModal directly, not through
        // RunDialogTranslated like the three above.
        CSleepTimeTestDlg dlg(this);
        dlg.DoModal();
        break;
    }
    case IDC_TEST_DUMMY_SCAN: {
        CDummyScanSettingDlg dlg(this);
        dlg.DoModal();
        break;
    }
    default:
        break;
    }
}

// ---- reconnect and restarts ------------------------------------------------

namespace {

// Handed to the worker by pointer; it lives on OnReconnectTest's stack.
struct ReconnectArgs {
    CScanner* pScanner;
    HWND hDlg;
};

} // namespace

// Reselects and unloads the scanner, lets it settle for 6 s, then tries SelectInterface up to ten
// times 1 s apart. It writes the tries left (9 down to 0) into IDC_TEST_TRIES through the raw
// window handle, because it runs on the wait dialog's worker.
int CTestDlg::ReconnectWorker(void* pArg)
{
    const ReconnectArgs& args = *static_cast<ReconnectArgs*>(pArg);
    CScanner& scanner = *args.pScanner;
    scanner.CmdReselect();
    scanner.UnloadDevice();
    Wait(ReconnectSettle);
    for (int nLeft = ReconnectTries - 1; nLeft >= 0; --nLeft) {
        ::SetDlgItemInt(args.hDlg, IDC_TEST_TRIES, (UINT)nLeft, TRUE);
        // A try that returns false or throws before the last one goes on to the next; a true
        // result ends the loop.
        try {
            if (scanner.SelectInterface(0))
                break;
        } catch (CCmdError* e) {
            // The last try's error ends the test and is shown by the box.
            if (nLeft == 0)
                throw;
            // Errors of earlier tries are taken by CCmdErrorPtr and dropped, with no box.
            CCmdErrorPtr dropped(e);
        }
        // The last try is not followed by a wait.
        if (nLeft > 0)
            Wait(ReconnectRetryWait);
    }
    // Returns 0 even when every try returned false without throwing.
    return 0;
}

void CTestDlg::OnReconnectTest()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    ReconnectArgs args = {pScanner, m_hWnd};
    CWaitDialog dlg(this);
    dlg.SetMessage(TranslateString("Wait..."), FALSE);
    dlg.Run(ReconnectWorker, &args);
}

void CTestDlg::OnRestart(BOOL bBootMode, BOOL bWait)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    // Restarts or reselects, then unloads. If either step fails, its error is shown and the
    // scanner is not selected again.
    try {
        if (bBootMode)
            pScanner->CmdRestartInBootMode();
        else
            pScanner->CmdReselect();
        pScanner->UnloadDevice();
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        return;
    }
    // Without waiting, the message box is the only pause before the scanner is selected again.
    if (!bWait) {
        AfxMessageBox(bBootMode ? "boot" : "reset", MB_OK);
        FindScannerAgain(bBootMode);
        return;
    }
    // The window goes on answering while the scanner restarts; nothing of
    // the bench runs meanwhile.
    DWORD dwWait = RestartWait;
    // With a sleep seam the wait happens here, and the timer is set to 0 ms so it fires on the
    // next tick.
    if (g_pfnSleep) {
        g_pfnSleep(dwWait);
        dwWait = 0;
    }
    // The flags tell OnTimer which mode to select in; OnDestroy clears them so that no late tick
    // acts.
    m_bRestartPending = TRUE;
    m_bPendingBootMode = bBootMode;
    // Disabling the dialog keeps other buttons from reaching the scanner while it restarts.
    EnableWindow(FALSE);
    SetTimer(TimerRestartWait, dwWait);
}

void CTestDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerRestartWait) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Killed first because a Windows timer repeats, and this wait must fire only once.
    KillTimer(TimerRestartWait);
    // A tick after OnDestroy, or a second tick, finds the flag clear and returns.
    if (!m_bRestartPending)
        return;
    m_bRestartPending = FALSE;
    EnableWindow(TRUE);
    FindScannerAgain(m_bPendingBootMode);
}

void CTestDlg::OnDestroy()
{
    KillTimer(TimerRestartWait);
    m_bRestartPending = FALSE;
    CDialog::OnDestroy();
}

void CTestDlg::FindScannerAgain(BOOL bBootMode)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        // Boot mode selects without INQUIRY, using both flags together.
        pScanner->SelectInterface(bBootMode ? CScanner::InitNoInquiry | CScanner::InitBootMode : 0);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnUnload()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->UnloadDevice();
        // The box pauses between unload and reselect; a failing unload skips both the box and the
        // reselect.
        AfxMessageBox("Unloaded", MB_OK);
        pScanner->SelectInterface(0);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnResetAndProbe()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CWaitDeviceArrival dlg(this);
    dlg.m_nMode = CWaitDeviceArrival::ModeReselect;
    // A wait that gave up leaves the scanner to the next one: a probe here
    // would wait on this window's thread for a lock another program holds.
    if (dlg.DoModal() != IDOK)
        return;
    try {
        pScanner->SelectInterface(0);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

// ---- raw commands ------------------------------------------------------------

void CTestDlg::OnTestUnitReady()
{
    // Cleared first so that an old "OK" does not remain after a failure or when there is no
    // scanner.
    SetDlgItemText(IDC_TEST_UNIT_READY_TEXT, "");
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->CmdTestUnitReady();
        SetDlgItemText(IDC_TEST_UNIT_READY_TEXT, "OK");
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnInquiry()
{
    // Cleared first for the same reason: a failed INQUIRY must not leave the last product text.
    SetDlgItemText(IDC_TEST_INQUIRY_TEXT, "");
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        CByteArray data;
        pScanner->CmdInquiry(data, 36);
        // The data may hold fewer than 36 bytes; InquiryProductText stops at its size.
        SetDlgItemText(IDC_TEST_INQUIRY_TEXT, InquiryProductText(data.GetData(), (int)data.GetSize()));
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnReadBuffer()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CString text;
    GetDlgItemText(IDC_TEST_COUNT, text);
    // Count and size are read and capped before the buffer is sized, so at most 0x200000 bytes are
    // allocated; a count of 0 runs no read and times an empty loop.
    const DWORD dwCount = ReadBufferFieldValue(text, ReadBufferMaxCount);
    GetDlgItemText(IDC_TEST_BYTES, text);
    const DWORD dwSize = ReadBufferFieldValue(text, ReadBufferMaxBytes);
    CByteArray buffer;
    buffer.SetSize((INT_PTR)dwSize);
    LARGE_INTEGER frequency = {}, start = {}, stop = {};
    // Without a performance counter the test returns without any message.
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return;
    try {
        // Only the reads are timed; the buffer and the frequency were set up before.
        QueryPerformanceCounter(&start);
        for (DWORD i = 0; i < dwCount; ++i)
            pScanner->CmdReadMemory(kReadBufferAddress, buffer);
        QueryPerformanceCounter(&stop);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        return;
    }
    // The message gives the milliseconds, and the caption gives size and count, such as
    // "ReadBuffer 4096[Bytes] x 100".
    AfxShowMessageBox(m_hWnd, FormatReadBufferTime(stop.QuadPart - start.QuadPart, frequency.QuadPart),
                      FormatReadBufferCaption(dwSize, dwCount), MB_OK);
}

void CTestDlg::OnBlinkPowerLED()
{
    // The state flips even when the command fails or there is no scanner, so the next click asks
    // for the other state.
    const BOOL bBlink = !g_bPowerLEDBlink;
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        try {
            pScanner->CmdBlinkPowerLED(bBlink);
        } catch (CCmdError* e) {
            // An LED error is dropped without a box.
            CCmdErrorPtr dropped(e);
        }
    }
    g_bPowerLEDBlink = bBlink;
}

void CTestDlg::OnObjectPosition()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->CmdObjectPosition(2);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    } catch (...) {
        AfxMessageBox("Unknown Error", MB_OK);
    }
}

// ---- serial number, delay record, checksums -------------------------------

void CTestDlg::OnGetSerialNumber()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        CByteArray page;
        ReadCounterPage(*pScanner, page);
        // Sized one past SerialNumberLength, leaving room for a terminator.
        char serial[CounterPage::SerialNumberLength + 1];
        CounterPage::GetSerialNumber(page.GetData(), serial);
        SetDlgItemText(IDC_TEST_SERIAL, serial);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnSetSerialNumber()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        CString text;
        GetDlgItemText(IDC_TEST_SERIAL, text);
        WriteSerialNumberText(*pScanner, text);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnGetDelayData()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        BYTE data[CScanner::DelayDataSize];
        pScanner->CmdReadDelayData(data);
        // Each record byte goes to its edit in DelayEditId order.
        for (int i = 0; i < CScanner::DelayDataSize; ++i)
            SetDlgItemInt(DelayEditId(i), data[i], TRUE);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnSetDelayData()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    BYTE data[CScanner::DelayDataSize];
    // Every edit is read before anything is sent, so the record goes out in one command; "300"
    // becomes 44 through the low-8-bit cut.
    for (int i = 0; i < CScanner::DelayDataSize; ++i) {
        CString text;
        GetDlgItemText(DelayEditId(i), text);
        data[i] = DelayByteFromText(text);
    }
    try {
        pScanner->CmdWriteDelayData(data);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        return;
    }
    // Reads the record back after a good write, so the edits show what the scanner holds.
    OnGetDelayData();
}

void CTestDlg::OnCheckSum()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        // The first failing area stops the loop: earlier fields keep their new sums and later ones
        // keep their old text.
        for (const auto& area : kChecksumAreas)
            SetDlgItemText(area.nID, FormatChecksum(pScanner->CmdGetAreaChecksum(area.dwStart, area.dwLength)));
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

// ---- feed-speed scans ----------------------------------------------------------

void CTestDlg::OnKarayomiScan()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        // The changes to m_Setting stay on the scanner after the test.
        tagSETTING& s = pScanner->m_Setting;
        s.bKarayomi = 0;
        pScanner->CmdWriteAdjustData();
        CmdAdjustImageSensor(*pScanner);
        pScanner->SetResolution(300, 300);
        s.wBitsPerSample = 8;
        s.wImageType = 1;
        CStopWatch watch;
        int nPages = 0;
        // The clock starts when RunFeedSpeedScan calls the first callback, and each call of the
        // second counts a page.
        RunFeedSpeedScan(*pScanner, [&] { watch.Start(); }, [&] { ++nPages; });
        const int t = watch.Stop();
        AfxMessageBox(FormatKarayomiResult(nPages, t), MB_OK);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    } catch (...) {
        AfxMessageBox("Unknown Error", MB_OK);
    }
}

void CTestDlg::OnMeasureSpeed()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CString mode;
    GetDlgItemText(IDC_TEST_SPEED_MODE, mode);
    tagSETTING& s = pScanner->m_Setting;
    s.bKarayomi = 0;
    // The mode text chooses resolution and image type; an unknown text gives 600 dpi gray. These
    // settings are written before the try, so they stay even when a command fails.
    const FeedSpeedMode m = FeedSpeedModeFromText(mode);
    pScanner->SetResolution(m.nXResolution, m.nYResolution);
    s.wImageType = (WORD)m.nImageType;
    s.wBitsPerSample = 8;
    try {
        pScanner->LoadDriverAnalogSet();
        pScanner->CmdWriteAdjustData();
        CStopWatch watch;
        int nFed = 0;
        // The clock starts at the first page, so the time covers only the pages after it. For
        // example, 5 pages fed in 2,000,000 µs give 4 pages and 120 ppm.
        RunFeedSpeedScan(*pScanner, nullptr, [&] {
            if (++nFed == 1)
                watch.Start();
        });
        // One page or none leaves no interval to measure, so the fixed text is shown instead.
        if (nFed > 1) {
            const int t = watch.Stop();
            // A zero time would make the division meaningless, so it goes only to the debug log.
            if (t == 0)
                DebugLog("!!!!!!!!!!1lTime == 0!!!!!!!!!!\r\n");
            else
                AfxMessageBox(FormatMeasureSpeedResult(nFed - 1, t), MB_OK);
        } else {
            AfxMessageBox(kSinglePageText, MB_OK);
        }
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

// ---- captures and files ------------------------------------------------------

CString CTestDlg::AskCaptureFolder()
{
    CString folder;
    // There are three outcomes: a folder was chosen, an item without a path was chosen (its error
    // code is shown in hexadecimal), or anything else; only the first returns a folder.
    const int result = AfxChooseFolder(m_hWnd, "Select folder to save data", BIF_RETURNONLYFSDIRS, folder);
    if (result == FolderWithoutPath) {
        CString code;
        code.Format("%08x", (unsigned)GetLastError());
        AfxShowMessageBox(m_hWnd, code, "Unknown error occured! Tell tesk about this", MB_OK);
    }
    return result == FolderChosen ? folder : CString();
}

void CTestDlg::OnCaptureWhiteBlack()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    const CString folder = AskCaptureFolder();
    // An empty text means nothing was chosen, so nothing is captured.
    if (folder.IsEmpty())
        return;
    try {
        CaptureWhiteBlackData(*pScanner, folder);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CTestDlg::OnDfdWave()
{
    CScannerParvane* pScanner = AfxGetScanner();
    // In boot mode the button returns without a message.
    if (!pScanner || pScanner->m_bBootMode)
        return;
    // The wave is read before the file is chosen, so a failed read never asks for a file.
    std::vector<BYTE> wave(TxCdb::DfdWaveSize);
    try {
        pScanner->CmdGetParameter(TxCdb::ParameterKind, TxCdb::ParamGetDfdWave, wave.data(), (DWORD)wave.size());
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        return;
    }
    const CString path = ChooseFile(m_hWnd, FALSE, "Dat File(*.dat)|*.dat|All Files(*.*)|*.*||", "dat",
                                   OFN_EXPLORER | OFN_HIDEREADONLY);
    if (path.IsEmpty())
        return;
    // An existing file keeps what lies beyond the wave.
    CHandle hFile(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!hFile.IsValid()) {
        ShowSystemErrorBox(GetLastError(), path);
        return;
    }
    DWORD dwWritten = 0;
    // A short write is reported like a failed one.
    if (!WriteFile(hFile, wave.data(), (DWORD)wave.size(), &dwWritten, nullptr) || dwWritten != wave.size())
        ShowSystemErrorBox(GetLastError(), path);
}
