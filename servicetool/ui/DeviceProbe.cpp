/*
 * A step runs on m_Worker with the object itself as its parameter, and its answer goes to
 * m_nAnswer. The worker is stopped and the step dropped when the answer is taken or Finish is
 * called.
 */
#include "DeviceProbe.h"
#include "AfxException.h"
#include "CmdError.h"
#include "DebugLog.h"

BOOL CDeviceProbe::Start(Step step)
{
    // The worker counts as running until it is stopped, even after the step has ended, so a new
    // step has to wait until the answer is taken.
    if (m_Worker.IsRunning() || !step)
        return FALSE;
    m_Step = std::move(step);
    // m_Step is set first because Run reads it on the new thread.
    if (m_Worker.Start(Run, this))
        return TRUE;
    m_Step = nullptr;
    return FALSE;
}

UINT CDeviceProbe::Run(LPVOID pParam)
{
    CDeviceProbe* self = static_cast<CDeviceProbe*>(pParam);
    // Stays Failed when the step throws.
    int nAnswer = Failed;
    // Nothing leaves a worker.
    try {
        nAnswer = self->m_Step();
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        DebugLog("Device probe: %s\n", (LPCSTR)error->GetErrorMessage());
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    self->m_nAnswer = nAnswer;
    return 0;
}

BOOL CDeviceProbe::TakeAnswer(int& nAnswer)
{
    // When no step was started, or the step is still running, nAnswer is left untouched.
    if (!m_Worker.IsRunning() || !m_Worker.HasEnded())
        return FALSE;
    m_Worker.Stop();
    m_Step = nullptr;
    nAnswer = m_nAnswer;
    return TRUE;
}

void CDeviceProbe::Finish()
{
    m_Worker.Stop();
    m_Step = nullptr;
}
