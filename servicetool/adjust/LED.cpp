/*
 * CLED keeps colour and side switches, sends the combined LED state to the scanner after every
 * change, and turns all LEDs off when destroyed.
 */
#include "LED.h"
#include "CmdError.h"
#include "ScannerParvane.h"

namespace {

// Without a scanner nothing is sent, and a CCmdError from the command is discarded through
// CCmdErrorPtr rather than passed on.
void SendLed(BOOL fr, BOOL fg, BOOL fb, BOOL br, BOOL bg, BOOL bb, BOOL extra)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->CmdSetLED(fr, fg, fb, br, bg, bb, extra);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

} // namespace

CLED::~CLED() { SendLed(FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE); }

void CLED::Apply()
{
    // A colour lights on a side only when both that colour and that side are on; the extra flag
    // passes through unchanged.
    SendLed(m_bRed && m_bFront, m_bGreen && m_bFront, m_bBlue && m_bFront, m_bRed && m_bBack, m_bGreen && m_bBack,
            m_bBlue && m_bBack, m_bExtra);
}

void CLED::SetRed(int bOn)
{
    // Any nonzero argument is stored as 1, and the new state is sent at once.
    m_bRed = bOn ? 1 : 0;
    Apply();
}

void CLED::SetGreen(int bOn)
{
    m_bGreen = bOn ? 1 : 0;
    Apply();
}

void CLED::SetBlue(int bOn)
{
    m_bBlue = bOn ? 1 : 0;
    Apply();
}

void CLED::SetFront(int bOn)
{
    m_bFront = bOn ? 1 : 0;
    Apply();
}

void CLED::SetBack(int bOn)
{
    m_bBack = bOn ? 1 : 0;
    Apply();
}
