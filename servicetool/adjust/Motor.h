#pragma once
// The scanner's mechanical parts as objects: each remembers whether it runs,
// sends its start or stop command when switched, keeps device errors to
// itself, and switches its part off when it is destroyed while running.
// They reach the scanner through AfxGetScanner().

// Base of every motor and switch: the state alone, no command.
class CMotor {
public:
    CMotor() = default;
    CMotor(const CMotor&) = delete;
    CMotor& operator=(const CMotor&) = delete;
    virtual ~CMotor();
    virtual void On();
    virtual void Off();
    virtual void SetFlagA();
    virtual void ClearFlagA();
    virtual void SetFlagB();
    virtual void ClearFlagB();

    int m_bRunning = 0;
    int m_nFlagA = 0;
    int m_nSpeed = 0;
    int m_nFlagB = 0;
};

// The feed motor: speed 200, flag B set.
class CMainMotor : public CMotor {
public:
    CMainMotor();
    ~CMainMotor() override;
    void On() override;
    void Off() override;
};

// The pick motor; its owner sets the speed.
class CPickMotor : public CMotor {
public:
    CPickMotor();
    ~CPickMotor() override;
    void On() override;
    void Off() override;
};

class CFlatBetMotor : public CMotor {
public:
    CFlatBetMotor();
    ~CFlatBetMotor() override;
    void On() override;
    void Off() override;
};

// A switched part; the three below share the device's switch byte, whose
// bits the scanner object keeps for all of them.
class CSwitch : public CMotor {
public:
    CSwitch() = default;
};

class CClutch : public CSwitch {
public:
    ~CClutch() override;
    void On() override;
    void Off() override;
};

class CShutter : public CSwitch {
public:
    ~CShutter() override;
    void On() override;
    void Off() override;
};

class CFlapper : public CSwitch {
public:
    ~CFlapper() override;
    void On() override;
    void Off() override;
};
