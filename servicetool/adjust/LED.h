#pragma once
// The image-sensor LEDs of both sides as one object: three colours, a master
// switch per side, sent whole on every change. Destroying it switches every
// LED off. Device errors stay inside.
class CLED {
public:
    CLED() = default;
    CLED(const CLED&) = delete;
    CLED& operator=(const CLED&) = delete;
    virtual ~CLED();

    // Sends the current state: a colour is lit on a side when it and that
    // side's master are on.
    void Apply();

    void SetRed(int bOn);
    void SetGreen(int bOn);
    void SetBlue(int bOn);
    void SetFront(int bOn);
    void SetBack(int bOn);

    int m_bRed = 0;
    int m_bGreen = 0;
    int m_bBlue = 0;
    int m_bExtra = 0;  // never changed: the command's byte 2 stays 0
    int m_bFront = 1;
    int m_bBack = 1;
    unsigned char m_byReserved = 0;
};
