// The registration pair a failed registration adjustment could not give
// back: what the scanner is owed, and how the next adjustment settles it.
#include "ScannerEngine.h"

#include "DebugLog.h"
#include "Localization.h"

namespace {

// What a run that could not give the scanner its old pair back leaves the
// user to do.
const char TemporaryValuesKept[] =
    "The scanner still holds the temporary values of the Regist Adjustment.\nRun the Regist Adjustment again.";

// The device's own error stays what it is (its sense too); the user also
// learns what the scanner is left with.
void AddTemporaryValuesKept(CCmdError& error)
{
    CString detail = error.GetDetail();
    if (!detail.IsEmpty())
        detail += "\n";
    detail += TranslateString(TemporaryValuesKept);
    error.SetDetail(detail);
}

// The device answers 16-bit words: a pair read back compares by its bits.
BOOL SamePair(int nA, int nB, int nOtherA, int nOtherB)
{
    return ((nA ^ nOtherA) & 0xFFFF) == 0 && ((nB ^ nOtherB) & 0xFFFF) == 0;
}

// A word of the pair as the user set it.
int Signed(int nWord)
{
    return (int)(short)(nWord & 0xFFFF);
}

} // namespace

BOOL CScannerEngine::OwesResistData()
{
    CScannerLock lock(*this);
    // A pair written since settled it, before any adjustment looked.
    return m_OwedResist.bOwed && GetResistWriteCount() == m_OwedResist.nResistWrites;
}

CScannerEngine::OwedResistData CScannerEngine::NoteStoredResistData(int nA, int nB)
{
    OwedResistData owed;
    owed.nA = nA;
    owed.nB = nB;
    try {
        owed.strSerial = GetSerialNumber();
        owed.bSerialKnown = TRUE;
    } catch (CCmdError* e) {
        // Only the pair then tells whether the scanner is still the one.
        CCmdErrorPtr error(e);
        DebugLog("Regist Adjustment: no serial number: %s\n", (LPCSTR)error->GetErrorMessage());
    }
    return owed;
}

void CScannerEngine::SendRunResistData(OwedResistData& owed, int nA, int nB)
{
    owed.sent.emplace_back(nA, nB);
    CmdSetResistData(nA, nB);
}

void CScannerEngine::GiveBackStoredResistData(OwedResistData& owed, CCmdError* pError)
{
    CScannerLock lock(*this);
    try {
        CmdSetResistData(owed.nA, owed.nB);
        return;
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        DebugLog("Regist Adjustment: the stored pair is not back: %s\n", (LPCSTR)dropped->GetErrorMessage());
    }
    owed.bOwed = TRUE;
    owed.nResistWrites = GetResistWriteCount();
    m_OwedResist = owed;
    if (pError)
        AddTemporaryValuesKept(*pError);
}

void CScannerEngine::DropOwedResistData(const char* pszWhy)
{
    m_OwedResist.bOwed = FALSE;
    DebugLog("Regist Adjustment: the stored pair %d %d is no longer owed: %s\n", Signed(m_OwedResist.nA),
             Signed(m_OwedResist.nB), pszWhy);
}

void CScannerEngine::SettleOwedResistData()
{
    // One thread at a time: no pair of another falls between the read and
    // the write.
    CScannerLock lock(*this);
    OwedResistData& owed = m_OwedResist;
    if (!owed.bOwed)
        return;
    if (m_bBootMode) {
        DebugLog("Regist Adjustment: the boot program runs; the stored pair stays owed\n");
        return;
    }
    if (GetResistWriteCount() != owed.nResistWrites) {
        DropOwedResistData("a pair was written since");
        return;
    }
    try {
        CString strSerial;
        if (owed.bSerialKnown) {
            strSerial = GetSerialNumber();
            if (strSerial != owed.strSerial) {
                DropOwedResistData("serial number " + strSerial + " answers, not " + owed.strSerial);
                return;
            }
        }
        int nA = 0, nB = 0;
        CmdGetResistData(nA, nB);
        if (SamePair(nA, nB, owed.nA, owed.nB)) {
            DropOwedResistData("the scanner holds it again");
            return;
        }
        BOOL bSentByTheRun = FALSE;
        for (const std::pair<int, int>& sent : owed.sent)
            bSentByTheRun = bSentByTheRun || SamePair(nA, nB, sent.first, sent.second);
        if (!bSentByTheRun) {
            CString why;
            why.Format("the scanner holds another pair, %d %d", Signed(nA), Signed(nB));
            DropOwedResistData(why);
            return;
        }
        CmdSetResistData(owed.nA, owed.nB);
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        DebugLog("Regist Adjustment: the stored pair is not back: %s\n", (LPCSTR)error->GetErrorMessage());
        AddTemporaryValuesKept(*error);
        throw error.release();
    }
    owed.bOwed = FALSE;
    DebugLog("Regist Adjustment: the stored pair %d %d is back\n", Signed(owed.nA), Signed(owed.nB));
}
