#pragma once
// The tool's scanner: the TX-K480II's scanner and engine with its
// persisted settings.
// The application object owns the one instance and registers it, so that
// every dialog and worker reaches it through AfxGetScanner().
#include "ScannerEngine.h"

class CScannerParvane : public CScannerEngine {
public:
    CScannerParvane() = default;
    ~CScannerParvane() override;

    int GetMaxWidth() const override;

    // Loads every persisted setting of the "Scanner" section with its default.
    void StartScanner();
    // Drops pending progress texts, copies the scan settings into their
    // persisted settings and writes back the changed ones.
    void StoreSettings();
    // Non-zero loads, zero saves.
    void SerializeSettings(int nLoad);
};

// The application's scanner; null until one is registered.
CScannerParvane* AfxGetScanner();
// Registers (or with null forgets) the application's scanner.
void AfxSetScanner(CScannerParvane* pScanner);
