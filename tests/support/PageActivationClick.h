#pragma once
// Clicks a button of a wizard page the moment the sheet activates that page,
// before any timer of the page can fire: the click is posted while the sheet
// tells the page it becomes active, and a posted message is always taken
// before a timer tick. Watches the thread that creates it (the test's
// user-interface thread); one at a time.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>

class PageActivationClick {
public:
    // The page of index nPage of its sheet gets a click on button nButton,
    // at most nTimes times.
    PageActivationClick(int nPage, int nButton, int nTimes = 1) : m_nPage(nPage), m_nButton(nButton), m_nLeft(nTimes)
    {
        s_this = this;
        m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~PageActivationClick()
    {
        if (m_hHook)
            ::UnhookWindowsHookEx(m_hHook);
        s_this = nullptr;
    }
    PageActivationClick(const PageActivationClick&) = delete;
    PageActivationClick& operator=(const PageActivationClick&) = delete;

    bool Installed() const { return m_hHook != nullptr; }
    // Clicks posted so far.
    int Clicks() const { return m_nClicks.load(); }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        PageActivationClick* self = s_this;
        if (nCode == HC_ACTION && self) {
            const CWPSTRUCT* p = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (p->message == WM_NOTIFY && p->lParam &&
                reinterpret_cast<const NMHDR*>(p->lParam)->code == (UINT)PSN_SETACTIVE)
                self->Activated(p->hwnd);
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    void Activated(HWND hPage)
    {
        if (m_nLeft <= 0)
            return;
        HWND hSheet = ::GetParent(hPage);
        if ((int)::SendMessageA(hSheet, PSM_HWNDTOINDEX, (WPARAM)hPage, 0) != m_nPage)
            return;
        HWND hButton = ::GetDlgItem(hPage, m_nButton);
        if (!hButton)
            return;
        --m_nLeft;
        ::PostMessageA(hButton, BM_CLICK, 0, 0);
        ++m_nClicks;
    }

    static inline PageActivationClick* s_this = nullptr;
    HHOOK m_hHook = nullptr;
    int m_nPage, m_nButton, m_nLeft;
    std::atomic<int> m_nClicks{0};
};
