#pragma once
// One step of a device-arrival wait that asks the device (a reselect, a
// probe, a presence test) run off the window's thread: the window starts it
// and looks on a timer whether it has ended, so the window answers at once
// whatever the device does meanwhile. One step at a time. The window waits
// for a step still running before it goes (Finish, also from the
// destructor); it ends only between steps, so that wait is a formality.
//
//   m_Probe.Start([] { return AfxGetScanner()->SelectInterface(0, CDeviceProbe::LockTimeOutMs); });
//   ... on a timer:
//   int nAnswer;
//   if (m_Probe.TakeAnswer(nAnswer)) ...   // ended: its answer
#include "Worker.h"

#include <functional>

class CDeviceProbe {
public:
    typedef std::function<int()> Step;
    // The answer of a step that let an exception out.
    enum { Failed = -1 };
    // How long a probe waits for the still-image lock that another program
    // may hold: the wait asks again soon anyway, and its end waits for the
    // probe under way.
    enum { LockTimeOutMs = 1000 };

    CDeviceProbe() = default;
    ~CDeviceProbe() { Finish(); }
    CDeviceProbe(const CDeviceProbe&) = delete;
    CDeviceProbe& operator=(const CDeviceProbe&) = delete;

    // Runs step on a worker thread. FALSE, with nothing running, while
    // another step runs or when no thread could be started.
    BOOL Start(Step step);
    // A step was started and its answer not yet taken.
    BOOL IsUnderWay() const { return m_Worker.IsRunning(); }
    // TRUE once the step has ended: its answer (Failed when it threw) in
    // nAnswer, and the worker gone. FALSE while it runs, or when none does.
    BOOL TakeAnswer(int& nAnswer);
    // Waits until no step runs; an answer not taken is dropped.
    void Finish();

private:
    static UINT Run(LPVOID pParam);

    CWorker m_Worker;
    Step m_Step;          // set before the worker starts, cleared after it ended
    int m_nAnswer = 0;    // written by the worker; read once it has ended
};
