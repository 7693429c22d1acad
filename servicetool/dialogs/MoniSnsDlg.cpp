/*
 * Runs the sensor monitor: scroll bars bound straight to bytes and words of the scanner's setting
 * block, a worker thread that reads one calibration line each time it is woken, and a timer that
 * shows each line and wakes the worker for the next one. m_Lock is held by the worker while it
 * reads and by every UI action that touches the setting block or sends a command, so these fall
 * between line reads. Handing lines over through m_nSamples means the timer copies m_Line only
 * between two reads. The remaining commands move the adjustment values between the live, stored
 * and gray-mode sets, the flash and the LED file.
 */
#include "MoniSnsDlg.h"
#include "AfxMessageBox.h"
#include "CmdErrorBox.h"
#include "CFileDialog.h"
#include "LedAdjustmentFile.h"
#include "ScannerParvane.h"
#include "SensorMonitorLine.h"
#include "TranslateDialog.h"
#include "WinApp.h"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

namespace {

// A bar, the text after it and its member's place in the setting block.
struct BarBinding {
    // Control ID of the scroll bar.
    int nID;
    // Control ID of the text tied to the bar; entries beyond the visible ones use the hidden text
    // range.
    int nTextID;
    // Byte offset of the bound member from the start of tagSETTING.
    size_t offset;
};

#define AFE_AT(set, member) (offsetof(tagSETTING, set) + offsetof(tagAFESET, member))
#define LED_AT(set, member) (offsetof(tagSETTING, set) + offsetof(tagLEDSET, member))

// Twelve AFE register bars, each bound to a BYTE member; their index also selects m_ByteBars and
// the first twelve m_Texts.
const BarBinding kByteBars[CMoniSnsDlg::ByteBarCount] = {
    {IDC_MONI_GAIN_FRONT_P1, IDC_MONI_TEXT_FIRST + 0, AFE_AT(setGain, FrontPara1)},
    {IDC_MONI_OFFSET_FRONT_P1, IDC_MONI_TEXT_FIRST + 1, AFE_AT(setOffset, FrontPara1)},
    {IDC_MONI_GAIN_BACK_P1, IDC_MONI_TEXT_FIRST + 2, AFE_AT(setGain, BackPara1)},
    {IDC_MONI_OFFSET_BACK_P1, IDC_MONI_TEXT_FIRST + 3, AFE_AT(setOffset, BackPara1)},
    {IDC_MONI_GAIN_FRONT_P2, IDC_MONI_HIDDEN_TEXT_FIRST + 0, AFE_AT(setGain, FrontPara2)},
    {IDC_MONI_OFFSET_FRONT_P2, IDC_MONI_HIDDEN_TEXT_FIRST + 1, AFE_AT(setOffset, FrontPara2)},
    {IDC_MONI_GAIN_FRONT_P3, IDC_MONI_HIDDEN_TEXT_FIRST + 2, AFE_AT(setGain, FrontPara3)},
    {IDC_MONI_OFFSET_FRONT_P3, IDC_MONI_HIDDEN_TEXT_FIRST + 3, AFE_AT(setOffset, FrontPara3)},
    {IDC_MONI_GAIN_BACK_P2, IDC_MONI_HIDDEN_TEXT_FIRST + 4, AFE_AT(setGain, BackPara2)},
    {IDC_MONI_OFFSET_BACK_P2, IDC_MONI_HIDDEN_TEXT_FIRST + 5, AFE_AT(setOffset, BackPara2)},
    {IDC_MONI_GAIN_BACK_P3, IDC_MONI_HIDDEN_TEXT_FIRST + 6, AFE_AT(setGain, BackPara3)},
    {IDC_MONI_OFFSET_BACK_P3, IDC_MONI_HIDDEN_TEXT_FIRST + 7, AFE_AT(setOffset, BackPara3)},
};

// Twelve LED-level bars, each bound to a WORD member; their texts follow the byte bars' texts in
// m_Texts.
const BarBinding kWordBars[CMoniSnsDlg::WordBarCount] = {
    {IDC_MONI_LED_FRONT_RED, IDC_MONI_TEXT_FIRST + 4, LED_AT(setLEDFront, Red)},
    {IDC_MONI_LED_FRONT_GREEN, IDC_MONI_TEXT_FIRST + 5, LED_AT(setLEDFront, Green)},
    {IDC_MONI_LED_FRONT_BLUE, IDC_MONI_TEXT_FIRST + 6, LED_AT(setLEDFront, Blue)},
    {IDC_MONI_LED_BACK_RED, IDC_MONI_TEXT_FIRST + 7, LED_AT(setLEDBack, Red)},
    {IDC_MONI_LED_BACK_GREEN, IDC_MONI_TEXT_FIRST + 8, LED_AT(setLEDBack, Green)},
    {IDC_MONI_LED_BACK_BLUE, IDC_MONI_TEXT_FIRST + 9, LED_AT(setLEDBack, Blue)},
    {IDC_MONI_LED_FRONT_OPP_RED, IDC_MONI_HIDDEN_TEXT_FIRST + 8, LED_AT(setLEDFront, OppositeRed)},
    {IDC_MONI_LED_FRONT_OPP_GREEN, IDC_MONI_HIDDEN_TEXT_FIRST + 9, LED_AT(setLEDFront, OppositeGreen)},
    {IDC_MONI_LED_FRONT_OPP_BLUE, IDC_MONI_HIDDEN_TEXT_FIRST + 10, LED_AT(setLEDFront, OppositeBlue)},
    {IDC_MONI_LED_BACK_OPP_RED, IDC_MONI_HIDDEN_TEXT_FIRST + 11, LED_AT(setLEDBack, OppositeRed)},
    {IDC_MONI_LED_BACK_OPP_GREEN, IDC_MONI_HIDDEN_TEXT_FIRST + 12, LED_AT(setLEDBack, OppositeGreen)},
    {IDC_MONI_LED_BACK_OPP_BLUE, IDC_MONI_HIDDEN_TEXT_FIRST + 13, LED_AT(setLEDBack, OppositeBlue)},
};

#undef AFE_AT
#undef LED_AT

// The same upper limits that the LED file enforces for registers and LED levels.
const int kByteRange = 255;
const int kWordRange = 8191;

// Monitor resolutions offered in the list; OnInitDialog replaces any other setting with
// kDefaultResolution.
const int kResolutions[] = {100, 200, 300, 600};
const int kDefaultResolution = 200;
const char kColorItem[] = "Color";
const char kGrayItem[] = "Gray";
// Values compared with and stored into wImageType; the list shows kColorItem at index 0 and
// kGrayItem at index 1.
const WORD kColorType = 3;
const WORD kGrayType = 1;
// Front pixels, then back pixels.
const BYTE kSensorMode = 16;

// Description and pattern pairs separated by '|', with a trailing '|'.
const char kSaveFilter[] = "Text file (.txt)|*.txt|All files (*.*)|*.*|";

// Runs a device command under the dialog's lock, so that it falls between
// two line reads; its error is shown once the lock is left, so the worker
// goes on while the box is open.
template <class F>
void RunCommandShowingError(CCritSect& lock, F command)
{
    CCmdError* pError = nullptr;
    {
        CCritSectLock hold(lock);
        try {
            // Only CCmdError* is caught; the pointer is kept and shown after the lock scope ends.
            command();
        } catch (CCmdError* e) {
            pError = e;
        }
    }
    if (pError)
        ShowCmdErrorBox(pError);
}

} // namespace

CMoniSnsDlg::CMoniSnsDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd)
{
    // The monitor starts from the stored LED levels.
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        tagSETTING& s = pScanner->m_Setting;
        s.setLEDFront = s.setLEDFrontStored;
        s.setLEDBack = s.setLEDBackStored;
    }
}

CMoniSnsDlg::~CMoniSnsDlg()
{
    // A window that closed without its destruction handler leaves no worker.
    StopMonitor();
}

BOOL CMoniSnsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (const char* pszTitle = AfxGetAppName())
        SetWindowText(pszTitle);
    TranslateDialog(this);

    m_Plot.SubclassDlgItem(IDC_MONI_PLOT, this);
    m_Plot.CreateBackBuffer();
    // Vertical scale and grid of the plot.
    m_Plot.m_nFullScale = 4096;
    m_Plot.m_nDivisions = 2;

    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner) {
        tagSETTING& s = pScanner->m_Setting;
        bool known = false;
        // A resolution not in kResolutions would leave the list without a selection, so it is set
        // to 200.
        for (int r : kResolutions)
            known = known || s.wXResolution == r;
        if (!known)
            s.wXResolution = kDefaultResolution;
        s.bySensorMode = kSensorMode;
        // Requested values are seeded from the block, so the worker's first pass finds no change
        // to apply; FillLists below relies on them.
        m_wRequestedXResolution = s.wXResolution;
        // The monitor always reads both sides.
        s.bDuplex = 1;
        m_wRequestedImageType = s.wImageType;
    }
    FillLists();
    if (CWnd* pBlack = GetDlgItem(IDC_MONI_BLACK))
        pBlack->EnableWindow(FALSE);
    // Set before any worker exists, so MonitorLoop can copy it without a race.
    m_nRequestedScanCode = MonitorScanCode;
    UpdateShadingAvailable();

    // Bars are subclassed before they are attached to block members.
    SubclassBars();
    AttachScrollBars();
    return TRUE;
}

void CMoniSnsDlg::FillLists()
{
    const int nResolution = m_wRequestedXResolution;
    SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_RESETCONTENT);
    for (int r : kResolutions) {
        char text[8];
        snprintf(text, sizeof text, "%d", r);
        const LRESULT i = SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_ADDSTRING, 0, (LPARAM)text);
        if (i >= 0) {
            // Item data holds the resolution, so OnResolutionChosen reads the number rather than
            // parsing the text.
            SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_SETITEMDATA, (WPARAM)i, (LPARAM)r);
            if (r == nResolution)
                SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_SETCURSEL, (WPARAM)i);
        }
    }
    SendDlgItemMessage(IDC_MONI_COLOR, CB_RESETCONTENT);
    SendDlgItemMessage(IDC_MONI_COLOR, CB_ADDSTRING, 0, (LPARAM)kColorItem);
    SendDlgItemMessage(IDC_MONI_COLOR, CB_ADDSTRING, 0, (LPARAM)kGrayItem);
    // Any type other than kColorType selects Gray.
    SendDlgItemMessage(IDC_MONI_COLOR, CB_SETCURSEL, m_wRequestedImageType == kColorType ? 0 : 1);
}

void CMoniSnsDlg::SubclassBars()
{
    for (int i = 0; i < ByteBarCount; ++i) {
        m_ByteBars[i].SubclassDlgItem(kByteBars[i].nID, this);
        m_ByteBars[i].SetScrollRange(0, kByteRange, FALSE);
        m_Texts[i].SubclassDlgItem(kByteBars[i].nTextID, this);
    }
    for (int i = 0; i < WordBarCount; ++i) {
        m_WordBars[i].SubclassDlgItem(kWordBars[i].nID, this);
        m_WordBars[i].SetScrollRange(0, kWordRange, FALSE);
        // Texts of word bars are stored after the byte bars' texts in the shared m_Texts array.
        m_Texts[ByteBarCount + i].SubclassDlgItem(kWordBars[i].nTextID, this);
    }
}

void CMoniSnsDlg::AttachScrollBars()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    // Each bar receives a raw pointer into the scanner's block, so moving a bar writes the member
    // directly; this runs again after the block is reloaded from the scanner or from the file.
    BYTE* pBlock = reinterpret_cast<BYTE*>(&pScanner->m_Setting);
    for (int i = 0; i < ByteBarCount; ++i)
        m_ByteBars[i].Attach(reinterpret_cast<unsigned char*>(pBlock + kByteBars[i].offset));
    for (int i = 0; i < WordBarCount; ++i)
        m_WordBars[i].Attach(reinterpret_cast<unsigned short*>(pBlock + kWordBars[i].offset));
}

void CMoniSnsDlg::UpdateShadingAvailable()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner) {
        m_bShadingPossible = 0;
        return;
    }
    const tagSETTING& s = pScanner->m_Setting;
    // Shading needs stored black and white lines that match the current line count, which depends
    // on duplex, image type and pixels per line.
    const int nCount = MonitorLineCount(s.bDuplex, s.wImageType, s.nPixelsPerLine);
    m_bShadingPossible = MonitorShadingPossible(pScanner->m_BlackLine, pScanner->m_WhiteLine, nCount) ? 1 : 0;
}

// ---- monitoring ---------------------------------------------------------------

BOOL CMoniSnsDlg::StartMonitor()
{
    if (m_Monitor.IsRunning())
        return TRUE;
    // Drops any count left over, so the timer shows nothing until the new worker delivers a line.
    InterlockedExchange(&m_nSamples, 0);
    // On failure the timer is never set; OnMonitor then clears the check box.
    if (!m_Monitor.Start(MonitorProc, this))
        return FALSE;
    m_Monitor.Wake();  // the first line is read at once
    SetTimer(TimerId, TimerPeriodMs);
    return TRUE;
}

void CMoniSnsDlg::StopMonitor()
{
    if (!m_Monitor.IsRunning())
        return;
    m_Monitor.Stop();
    // The destructor may run after the window is gone, when there is no timer to kill.
    if (m_hWnd)
        KillTimer(TimerId);
    // A line left unshown would be copied while the next worker writes it.
    InterlockedExchange(&m_nSamples, 0);
}

UINT CMoniSnsDlg::MonitorProc(LPVOID pParam)
{
    // Thread entry: pParam is the dialog whose loop runs until the worker is stopped.
    static_cast<CMoniSnsDlg*>(pParam)->MonitorLoop();
    return 0;
}

void CMoniSnsDlg::MonitorLoop()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    tagSETTING& s = pScanner->m_Setting;
    {
        CCritSectLock lock(m_Lock);
        // The requested scan code is applied once, under the lock, before the first read.
        s.nScanCode = m_nRequestedScanCode;
    }
    // One line for each request of the timer.
    while (m_Monitor.Wait() == CWorker::Woken) {
        CCritSectLock lock(m_Lock);
        const WORD wX = m_wRequestedXResolution;
        const WORD wType = m_wRequestedImageType;
        const int nCode = m_nRequestedScanCode;
        // Requested format changes made from the UI take effect here under the lock, just before a
        // read, and the shading availability is then recomputed for the new layout.
        if (wX != s.wXResolution || wType != s.wImageType || nCode != s.nScanCode) {
            s.wXResolution = wX;
            s.wImageType = wType;
            s.nScanCode = nCode;
            UpdateShadingAvailable();
        }
        try {
            pScanner->ReadCalibrationLine(m_Line);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            // A failed read still yields a line, as zeros, so the timer keeps its pace.
            m_Line.Zero();
        }
        m_nLineImageType = s.wImageType;
        m_nLineCount = MonitorLineCount(s.bDuplex, s.wImageType, s.nPixelsPerLine);
        // Hands the line to the timer; m_Line is not written again until the timer has copied it
        // and called Wake.
        InterlockedIncrement(&m_nSamples);
    }
}

void CMoniSnsDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerId) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // No line has arrived yet; the worker is still reading.
    if (m_nSamples <= 0)
        return;
    InterlockedDecrement(&m_nSamples);
    // Copies before waking, because after Wake the worker may overwrite m_Line; the copy is then
    // shaded and plotted.
    CSumBuf line(m_Line);
    const int nImageType = m_nLineImageType;
    const int nCount = m_nLineCount;
    m_Monitor.Wake();
    ShowLine(line, nImageType, nCount);
}

void CMoniSnsDlg::ShowLine(CSumBuf& line, int nImageType, int nCount)
{
    CScannerParvane* pScanner = AfxGetScanner();
    // Shading is applied to the copy, and only when stored lines fit and the user chose it.
    if (pScanner && m_bShadingPossible && m_bWithShading)
        ApplyMonitorShading(line, pScanner->m_WhiteLine, pScanner->m_BlackLine, nCount);

    CString front, back;
    // When the stats cannot be formatted, neither the plot nor the texts are updated.
    if (!FormatMonitorStats(line, nImageType, front, back))
        return;
    if (!line.IsEmpty()) {
        if (nImageType == kColorType) {
            CSumBuf red, green, blue;
            // A color line holds three planes in sequence, split into thirds and plotted as three
            // traces.
            line.SplitThirds(red, green, blue);
            m_Plot.PlotTraces(red, green, blue, CSumBuf::ResizeMin);
        } else {
            m_Plot.PlotTrace(line, CSumBuf::ResizeMin);
        }
    }
    SetDlgItemText(IDC_MONI_FRONT_STATS, front);
    SetDlgItemText(IDC_MONI_BACK_STATS, back);
}

void CMoniSnsDlg::OnDestroy()
{
    StopMonitor();
    CDialog::OnDestroy();
}

void CMoniSnsDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (CDataScrollBar* pBar = dynamic_cast<CDataScrollBar*>(pScrollBar)) {
        // Moves the bar according to the scroll code first, then writes its position into the
        // bound member while holding the lock, because the worker reads the same block.
        CDataScrollBar::ScrollTo(nSBCode, nPos, pBar);
        CCritSectLock lock(m_Lock);  // the bar writes the scanner's setting
        pBar->SetValue(pBar->GetScrollPos());
    }
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

// ---- commands -----------------------------------------------------------------

BOOL CMoniSnsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    // List selections are handled before button clicks; any other notification goes to the base
    // class.
    if (nCode == CBN_SELCHANGE) {
        if (nID == IDC_MONI_RESOLUTION) {
            OnResolutionChosen();
            return TRUE;
        }
        if (nID == IDC_MONI_COLOR) {
            OnColorChosen();
            return TRUE;
        }
    }
    if (nCode != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (nID) {
    case IDC_MONI_MONITOR:
        OnMonitor();
        return TRUE;
    case IDC_MONI_FEED:
        OnFeed();
        return TRUE;
    case IDC_MONI_PAPER_OUT:
        OnPaperOut();
        return TRUE;
    case IDC_MONI_SAVE_FLASH:
        OnSaveToFlash();
        return TRUE;
    case IDC_MONI_SAVE_FILE:
        OnSaveToFile();
        return TRUE;
    case IDC_MONI_SET_LED:
        OnSetLed();
        return TRUE;
    case IDC_MONI_GET_LED:
        OnGetLed();
        return TRUE;
    case IDC_MONI_SAVE_LED:
        OnSaveLed();
        return TRUE;
    case IDC_MONI_READ_LED:
        OnReadLed();
        return TRUE;
    case IDC_MONI_SHADING:
        OnWithShading();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CMoniSnsDlg::OnMonitor()
{
    // The check box state decides: checked starts the worker, unchecked stops it.
    if (IsDlgButtonChecked(IDC_MONI_MONITOR) == BST_CHECKED) {
        if (!StartMonitor())
            CheckDlgButton(IDC_MONI_MONITOR, BST_UNCHECKED);
    } else {
        StopMonitor();
    }
}

void CMoniSnsDlg::OnResolutionChosen()
{
    const LRESULT i = SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_GETCURSEL);
    if (i >= 0)
        m_wRequestedXResolution = (WORD)SendDlgItemMessage(IDC_MONI_RESOLUTION, CB_GETITEMDATA, (WPARAM)i);
}

void CMoniSnsDlg::OnColorChosen()
{
    const LRESULT i = SendDlgItemMessage(IDC_MONI_COLOR, CB_GETCURSEL);
    if (i < 0)
        return;
    char text[16] = "";
    // A text too long for the buffer leaves it empty, and then neither item matches and the
    // request stays unchanged.
    if (SendDlgItemMessage(IDC_MONI_COLOR, CB_GETLBTEXTLEN, (WPARAM)i) < (LRESULT)sizeof text)
        SendDlgItemMessage(IDC_MONI_COLOR, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    if (strcmp(text, kColorItem) == 0)
        m_wRequestedImageType = kColorType;
    else if (strcmp(text, kGrayItem) == 0)
        m_wRequestedImageType = kGrayType;
}

void CMoniSnsDlg::OnWithShading()
{
    if (IsDlgButtonChecked(IDC_MONI_SHADING) != BST_CHECKED) {
        m_bWithShading = 0;
    } else if (!m_bShadingPossible) {
        AfxShowMessageBox(m_hWnd, "No Shading Data.", " Qemdar.exe", MB_OK);
        CheckDlgButton(IDC_MONI_SHADING, BST_UNCHECKED);
        m_bWithShading = 0;
    } else {
        m_bWithShading = 1;
    }
    // While shading is on, the resolution and color lists are disabled, so the requested format
    // stays the one the shading was checked against.
    for (int nID : {IDC_MONI_RESOLUTION, IDC_MONI_COLOR})
        if (CWnd* pList = GetDlgItem(nID))
            pList->EnableWindow(m_bWithShading == 0);
}

void CMoniSnsDlg::OnFeed()
{
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        // Sent under the lock so the command falls between two line reads; its errors are not
        // caught here.
        CCritSectLock lock(m_Lock);
        pScanner->FeedSheet();
    }
}

void CMoniSnsDlg::OnPaperOut()
{
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        CCritSectLock lock(m_Lock);
        pScanner->PaperOut();
    }
}

void CMoniSnsDlg::OnSetLed()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CCritSectLock lock(m_Lock);
    tagSETTING& s = pScanner->m_Setting;
    // Copies the live values into the stored sets in memory only; nothing is sent to the scanner
    // here.
    s.setGainStored = s.setGain;
    s.setOffsetStored = s.setOffset;
    s.setLEDFrontStored = s.setLEDFront;
    s.setLEDBackStored = s.setLEDBack;
}

void CMoniSnsDlg::OnSaveToFlash()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    RunCommandShowingError(m_Lock, [&] {
        tagSETTING& s = pScanner->m_Setting;
        // The live values are copied into the gray-mode slots before the save command sends them.
        s.setGainMode[MODESET_GRAY] = s.setGain;
        s.setOffsetMode[MODESET_GRAY] = s.setOffset;
        s.setLEDMode[MODELED_GRAY].Front = s.setLEDFront;
        s.setLEDMode[MODELED_GRAY].Back = s.setLEDBack;
        pScanner->CmdSaveLightAdjustData();
    });
}

void CMoniSnsDlg::OnGetLed()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    RunCommandShowingError(m_Lock, [&] {
        // The block is reloaded from the scanner, and the bars are attached again to its members.
        pScanner->CmdReadAdjustData();
        AttachScrollBars();
    });
}

void CMoniSnsDlg::OnSaveLed()
{
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        CCritSectLock lock(m_Lock);
        // Writes the live block to the fixed temporary file; the result is not checked.
        SaveLedAdjustmentFile(LedAdjustmentPath(), pScanner->m_Setting);
    }
}

void CMoniSnsDlg::OnReadLed()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    LedAdjustmentFault fault;
    RunCommandShowingError(m_Lock, [&] {
        // A file that cannot be opened or is refused stops here, before anything is written to the
        // scanner; the block is left as it was.
        if (!ReadLedAdjustmentFile(LedAdjustmentPath(), pScanner->m_Setting, &fault))
            return;
        AttachScrollBars();
        pScanner->CmdWriteAdjustData();
    });
    // A file that could not be opened leaves the fault empty, so no box is shown for it.
    if (fault.IsRefused()) {
        // Nothing reached the scanner: say what keeps the file out, and on
        // which line when it is one.
        CString where("ledAdjustment.txt");
        if (fault.nLine)
            where.Format("ledAdjustment.txt, line %d", fault.nLine);
        CString text;
        text.Format("%s: %s.\nNothing was written to the scanner.", (const char*)where,
                    (const char*)fault.strReason);
        AfxShowMessageBox(m_hWnd, text, " Qemdar.exe", MB_OK | MB_ICONWARNING);
    }
}

void CMoniSnsDlg::OnSaveToFile()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CSumBuf line;
    {
        CCritSectLock lock(m_Lock);
        // One line is read at the click, under the lock, before the file dialog opens; a device
        // error ends the save silently.
        pScanner->m_Setting.nScanCode = MonitorScanCode;
        try {
            pScanner->ReadCalibrationLine(line);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            return;
        }
    }
    CFileDialog dlg(FALSE, "txt", nullptr, OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kSaveFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    const CString strPath = dlg.GetPathName();
    // For plane-triple file names the line is reordered in place before it is saved.
    if (IsPlaneTripleFileName(dlg.GetFileName()))
        ReorderPlaneTriples(line, line);
    line.Save(strPath, CSumBuf::SaveAsText);
}
