/*
 * Sends the scanner's motor and switch commands: each class's On and Off first set m_bRunning and
 * then send the matching command through SendQuietly, which does nothing when AfxGetScanner gives
 * no scanner and swallows any CCmdError the command throws. The motors' start commands carry the
 * speed and the two flags the object holds. Derived destructors switch a running part off with
 * their own Off.
 */
#include "Motor.h"
#include "CmdError.h"
#include "ScannerParvane.h"

namespace {

// Motor and switch commands never report: the caller's state stays as set.
template <class F>
void SendQuietly(F command)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        command(*pScanner);
    } catch (CCmdError* e) {
        // The error is taken into a CCmdErrorPtr and dropped, so m_bRunning keeps the value set
        // before the command even when the device refused it.
        CCmdErrorPtr dropped(e);
    }
}

} // namespace

// The base only clears the flag; a stop command is sent only by the derived destructors.
CMotor::~CMotor() { m_bRunning = 0; }
void CMotor::On() { m_bRunning = 1; }
void CMotor::Off() { m_bRunning = 0; }
void CMotor::SetFlagA() { m_nFlagA = 1; }
void CMotor::ClearFlagA() { m_nFlagA = 0; }
void CMotor::SetFlagB() { m_nFlagB = 1; }
void CMotor::ClearFlagB() { m_nFlagB = 0; }

// Each destructor switches its own part off: a base destructor could no
// longer reach the derived Off.
#define TX_MOTOR_DESTRUCTOR(Class)                                                                                     \
    Class::~Class()                                                                                                    \
    {                                                                                                                  \
        if (m_bRunning)                                                                                                \
            Off();                                                                                                     \
    }

CMainMotor::CMainMotor()
{
    // Speed 200 and flag B set are what CmdMainMotorStart receives unless the owner changes them
    // before On.
    m_nSpeed = 200;
    m_nFlagB = 1;
}
TX_MOTOR_DESTRUCTOR(CMainMotor)

void CMainMotor::On()
{
    m_bRunning = 1;
    SendQuietly([this](CScanner& s) { s.CmdMainMotorStart(m_nSpeed, m_nFlagA, m_nFlagB); });
}

void CMainMotor::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdMainMotorStop(); });
}

// The speed stays 0 until the owner sets it before On.
CPickMotor::CPickMotor() { m_nFlagB = 1; }
TX_MOTOR_DESTRUCTOR(CPickMotor)

void CPickMotor::On()
{
    m_bRunning = 1;
    SendQuietly([this](CScanner& s) { s.CmdPickMotorStart(m_nSpeed, m_nFlagA, m_nFlagB); });
}

void CPickMotor::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdPickMotorStop(); });
}

CFlatBetMotor::CFlatBetMotor() { m_nFlagB = 1; }
TX_MOTOR_DESTRUCTOR(CFlatBetMotor)

void CFlatBetMotor::On()
{
    m_bRunning = 1;
    // The flat-bed command takes its flags the other way round.
    SendQuietly([this](CScanner& s) { s.CmdFlatBedMotorStart(m_nFlagB, m_nFlagA); });
}

void CFlatBetMotor::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdFlatBedMotorStop(); });
}

// The three switches send commands without speed or flags, and their flag fields stay 0.
TX_MOTOR_DESTRUCTOR(CClutch)

void CClutch::On()
{
    m_bRunning = 1;
    SendQuietly([](CScanner& s) { s.CmdClutchOn(); });
}

void CClutch::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdClutchOff(); });
}

TX_MOTOR_DESTRUCTOR(CShutter)

void CShutter::On()
{
    m_bRunning = 1;
    SendQuietly([](CScanner& s) { s.CmdShutterOn(); });
}

void CShutter::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdShutterOff(); });
}

TX_MOTOR_DESTRUCTOR(CFlapper)

void CFlapper::On()
{
    m_bRunning = 1;
    SendQuietly([](CScanner& s) { s.CmdFlapperOn(); });
}

void CFlapper::Off()
{
    m_bRunning = 0;
    SendQuietly([](CScanner& s) { s.CmdFlapperOff(); });
}
