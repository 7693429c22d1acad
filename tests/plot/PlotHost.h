#pragma once
// A dialog of the tests' own that hosts a plot of 400 x 200 pixels and the
// three bitmap statics, created modeless on the test's thread or run
// modally under a script. RunOnUi lets a script act on the user-interface
// thread.
#include "BitmapDraw.h"
#include "CDialog.h"
#include "DrawGraph.h"
#include "PlotTestResource.h"
#include "TransparentedBmp.h"
#include "UiDriver.h"

#include <functional>

const int kPlotWidth = 400;
const int kPlotHeight = 200;
const UINT WM_RUN_ON_UI = WM_APP + 50;

class PlotHostDlg : public CDialog {
public:
    PlotHostDlg() : CDialog(IDD_PLOT_HOST), m_transparent(IDB_PLOT_WHITE_BLUE), m_none(0) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_graph.SubclassDlgItem(IDC_PLOT_HOST_GRAPH, this);
        m_graph.MoveWindow(8, 8, kPlotWidth, kPlotHeight);
        m_graph.CreateBackBuffer();
        m_bitmapDraw.SubclassDlgItem(IDC_PLOT_HOST_BITMAP_DRAW, this);
        m_transparent.SubclassDlgItem(IDC_PLOT_HOST_TRANSPARENT, this);
        m_none.SubclassDlgItem(IDC_PLOT_HOST_NONE, this);
        if (onInit)
            onInit(*this);
        return TRUE;
    }

    CDrawGraph m_graph;
    CBitmapDraw m_bitmapDraw;
    CTransparentedBmp m_transparent;
    CTransparentedBmp m_none;
    std::function<void(PlotHostDlg&)> onInit;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_RUN_ON_UI) {
            (*(const std::function<void()>*)lParam)();
            *pResult = 0;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    }
};

// Runs fn on the thread of hHost (the dialog above) and waits for it.
inline void RunOnUi(HWND hHost, const std::function<void()>& fn)
{
    ::SendMessageA(hHost, WM_RUN_ON_UI, 0, (LPARAM)&fn);
}

// Handles what is queued for this thread's windows.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Data of n values, all v.
inline CSumBuf Flat(int n, UINT v)
{
    CSumBuf b(n);
    b.Fill(v);
    return b;
}
