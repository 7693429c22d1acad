#include "CheckTemplatePropertyPage.h"
#include "CheckerIni.h"
#include "ResultSet.h"
#include "TestHook.h"
#include "TranslateDialog.h"
#include "AfxMessageBox.h"

namespace {

struct ResultPicture {
    int nID;
    const char* pszKey;
};
const ResultPicture kResultPictures[] = {
    {IDC_CHECK_PIC_FIRMWARE, "Firmware Version Check"},
    {IDC_CHECK_PIC_SENSOR, "Sensor Check"},
    {IDC_CHECK_PIC_MOTOR, "Motor Check"},
    {IDC_CHECK_PIC_CMOS, "CMOS Check"},
    {IDC_CHECK_PIC_USS, "USS Check"},
};

} // namespace

CCheckTemplatePropertyPage::CCheckTemplatePropertyPage(UINT nIDTemplate, CResultSet* pResultSet)
    : CPropertyPage(nIDTemplate), m_pResultSet(pResultSet)
{
    m_psp.dwFlags &= ~(DWORD)PSP_HASHELP;
    if (m_template.Load(nIDTemplate) && SetTranslatedFont(m_template))
        SetTemplate(m_template.GetTemplate());
}

CCheckTemplatePropertyPage::~CCheckTemplatePropertyPage()
{
    if (m_hThread)
        StopCheck();
}

// ---- worker -------------------------------------------------------------

DWORD WINAPI CCheckTemplatePropertyPage::CheckThreadProc(LPVOID pParam)
{
    try {
        ((CCheckTemplatePropertyPage*)pParam)->RunCheck();
    } catch (...) {
        // Nothing may leave a worker; the page has its result already or
        // none, which shows as NG.
    }
    return 0;
}

void CCheckTemplatePropertyPage::StartCheck()
{
    if (m_hThread)
        return;
    HANDLE h = ::CreateThread(nullptr, 0, CheckThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!h) {
        if (CPropertySheet* pSheet = GetSheet())
            pSheet->EndDialog(IDCANCEL);
        AfxThrowUserException();
    }
    m_hThread.Reset(h);
    ::InterlockedIncrement(&m_nRun);
    ::ResumeThread(h);
}

void CCheckTemplatePropertyPage::StopCheck()
{
    if (stopping)
        return;
    ::InterlockedExchange(&stopping, 1);
    if (m_hStop)
        ::SetEvent(m_hStop);
    if (m_hThread) {
        // Messages sent to this thread are handled meanwhile: a worker's
        // message box owned by the page must not wait for us for ever.
        for (;;) {
            const HANDLE hThread = m_hThread;
            DWORD w = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_SENDMESSAGE);
            if (w != WAIT_OBJECT_0 + 1)
                break;
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        m_hThread.Close();
    }
    if (m_hStop)
        ::ResetEvent(m_hStop);
    ::InterlockedExchange(&stopping, 0);
}

CString CCheckTemplatePropertyPage::GetIniSection()
{
    return GetName();
}

int CCheckTemplatePropertyPage::AutoAdvance()
{
    return 0;
}

int CCheckTemplatePropertyPage::RecordOkOnZero()
{
    return 0;
}

void CCheckTemplatePropertyPage::RunCheck()
{
    // The run this worker belongs to: a new one starts only after this
    // worker has been joined.
    const LONG run = m_nRun;
    int r = DoCheck();
    if (skip && r == -1) {
        r = -2;
        RecordNG();
    } else if (IsStopping()) {
        // The operator left the page (Retry all, Back, Cancel): what the
        // stopped check saw belongs to no run, least of all a new one.
    } else if (r != 0) {
        RecordNG();
    } else if (RecordOkOnZero()) {
        RecordOK();
    }
    PostMessage(WM_CHECK_FINISHED, (WPARAM)run, (LPARAM)r);
}

int CCheckTemplatePropertyPage::DoCheck()
{
    return 0;
}

BOOL CCheckTemplatePropertyPage::IsStopping()
{
    return stopping != 0;
}

void CCheckTemplatePropertyPage::WaitBeforeCheck()
{
    const int ms = GetIniInt("WaitTime", 200);
    const DWORD dwMs = ms > 0 ? (DWORD)ms : 0;
    if (m_hStop)
        ::WaitForSingleObject(m_hStop, dwMs);
    else
        ::Sleep(dwMs); // no event to end it early: the wait still holds
}

// ---- results ------------------------------------------------------------

void CCheckTemplatePropertyPage::NotifyResults()
{
    if (m_hWnd)
        PostMessage(WM_CHECK_RESULTS);
}

void CCheckTemplatePropertyPage::RecordResult(const CString& strKey, LPCSTR lpszValue)
{
    m_pResultSet->Record(strKey, lpszValue);
    NotifyResults();
}

void CCheckTemplatePropertyPage::ClearAllResults()
{
    m_pResultSet->Clear();
    NotifyResults();
}

void CCheckTemplatePropertyPage::ClearPageResults()
{
    m_pResultSet->RemoveKey(GetName());
    NotifyResults();
}

void CCheckTemplatePropertyPage::RecordOK()
{
    RecordResult(GetName(), "OK");
}

void CCheckTemplatePropertyPage::RecordNG()
{
    RecordResult(GetName(), "NG");
}

void CCheckTemplatePropertyPage::RecordItem(LPCSTR lpszItem, LPCSTR lpszValue)
{
    RecordResult(GetName() + "." + lpszItem, lpszValue);
}

BOOL CCheckTemplatePropertyPage::IsPageNG()
{
    return m_pResultSet->Lookup(GetName()) == "NG";
}

BOOL CCheckTemplatePropertyPage::AllOK()
{
    return m_pResultSet->AllOK();
}

CString CCheckTemplatePropertyPage::GetName()
{
    return CString();
}

// ---- status, ini ------------------------------------------------------------

int CCheckTemplatePropertyPage::QueueStatus(LPCSTR lpszText)
{
    CCritSectLock lock(m_csStatus);
    m_statusList.AddTail(lpszText);
    return m_hWnd ? PostMessage(WM_CHECK_STATUS) : 0;
}

int CCheckTemplatePropertyPage::GetIniInt(LPCSTR lpszKey, int nDefault)
{
    return ReadToolIniInt(GetIniSection(), lpszKey, nDefault);
}

CString CCheckTemplatePropertyPage::GetIniString(LPCSTR lpszKey, LPCSTR lpszDefault)
{
    return ReadToolIniString(GetIniSection(), lpszKey, lpszDefault);
}

// ---- window -------------------------------------------------------------

BOOL CCheckTemplatePropertyPage::OnInitDialog()
{
    BOOL r = CPropertyPage::OnInitDialog();
    TranslateDialog(this);
    m_bmOK.LoadBitmap(IDB_CHECK_OK);
    m_bmNG.LoadBitmap(IDB_CHECK_NG);
    return r;
}

BOOL CCheckTemplatePropertyPage::IsLastPage() const
{
    CPropertySheet* pSheet = GetSheet();
    return pSheet && pSheet->GetPageIndex(this) == pSheet->GetPageCount() - 1;
}

BOOL CCheckTemplatePropertyPage::OnSetActive()
{
    // Finish only on the last page. The button setting is posted and the
    // finish text sent, so the setting comes last and decides.
    HWND hSheet = ::GetParent(m_hWnd);
    ::PostMessageA(hSheet, PSM_SETWIZBUTTONS, 0, IsLastPage() ? PSWIZB_FINISH : 0);
    ::SendMessageA(hSheet, PSM_SETFINISHTEXTA, 0, (LPARAM) "Finish");
    ClearPageResults();
    StartCheck();
    return TRUE;
}

BOOL CCheckTemplatePropertyPage::OnKillActive()
{
    StopCheck();
    return TRUE;
}

void CCheckTemplatePropertyPage::OnDestroy()
{
    StopCheck();
    CPropertyPage::OnDestroy();
}

BOOL CCheckTemplatePropertyPage::IsActivePage() const
{
    CPropertySheet* pSheet = GetSheet();
    const int n = pSheet ? pSheet->GetPageIndex(this) : -1;
    return n >= 0 && pSheet->GetActiveIndex() == n;
}

void CCheckTemplatePropertyPage::AdvancePage()
{
    // Only the page the operator sees moves the wizard on, and only to the
    // page after itself: a page left meanwhile has nothing to say.
    if (!IsActivePage())
        return;
    CPropertySheet* pSheet = GetSheet();
    const int n = pSheet->GetPageIndex(this);
    if (n < pSheet->GetPageCount() - 1)
        pSheet->SetActivePage(n + 1);
}

void CCheckTemplatePropertyPage::SetPicture(int nID, HBITMAP hBitmap)
{
    SendDlgItemMessage(nID, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

void CCheckTemplatePropertyPage::ShowStatusTexts()
{
    if (!::GetDlgItem(m_hWnd, IDC_CHECK_STATUS))
        return;
    for (;;) {
        CString text;
        {
            CCritSectLock lock(m_csStatus);
            if (m_statusList.IsEmpty())
                return;
            text = m_statusList.RemoveHead();
        }
        SetDlgItemText(IDC_CHECK_STATUS, text);
    }
}

void CCheckTemplatePropertyPage::DrawResults()
{
    CString text = m_pResultSet->Text();
    for (const ResultPicture& pic : kResultPictures)
        SetPicture(pic.nID, m_pResultSet->Lookup(pic.pszKey) == "OK" ? m_bmOK : m_bmNG);
    SetDlgItemText(IDC_CHECK_RESULT_LIST, text);
}

void CCheckTemplatePropertyPage::ShowWorkerMessage(LPCSTR lpszText)
{
    if (CTestHook::IsAborting())
        return;
    CTestHook::EnterWorkerBox();
    ::MessageBoxA(m_hWnd, lpszText ? lpszText : "", AfxGetMessageBoxCaption(), MB_OK | MB_ICONEXCLAMATION);
    CTestHook::LeaveWorkerBox();
}

BOOL CCheckTemplatePropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_CHECK_FINISHED:
        // A run that was stopped and replaced by a new one (Retry all, Retry)
        // must neither stop the new worker nor move the wizard.
        if ((LONG)wParam == m_nRun) {
            StopCheck();
            if (AutoAdvance())
                AdvancePage();
        }
        *pResult = 0;
        return TRUE;
    case WM_CHECK_STATUS:
        ShowStatusTexts();
        *pResult = 0;
        return TRUE;
    case WM_CHECK_RESULTS:
        DrawResults();
        *pResult = 0;
        return TRUE;
    }
    return CPropertyPage::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CCheckTemplatePropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_CHECK_SKIP:
            // The page moves on itself: a page that does not advance by
            // itself (the motor page) would otherwise stay when its worker
            // had not been joined yet. The stopped run's finished message
            // then finds the page inactive.
            ::InterlockedExchange(&skip, 1);
            StopCheck();
            ::InterlockedExchange(&skip, 0);
            AdvancePage();
            return TRUE;
        case IDC_CHECK_RETRY_ALL:
            // The running check ends before the results go: it records
            // nothing, and nothing of it lands in the new run.
            StopCheck();
            ClearAllResults();
            if (CPropertySheet* pSheet = GetSheet())
                pSheet->SetActivePage(0);
            return TRUE;
        case IDC_CHECK_RETRY:
            if (CPropertySheet* pSheet = GetSheet())
                pSheet->SetActivePage(pSheet->GetActiveIndex());
            return TRUE;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
