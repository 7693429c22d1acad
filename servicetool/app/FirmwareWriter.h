#pragma once
// The firmware writer's work, apart from its dialog: the blocks of the work
// queue erased and written chunk by chunk, then (after the first page end)
// read back chunk by chunk and compared. Each written chunk is logged, each
// chunk's bytes are posted to the display queue as progress, and status
// texts pass on to it. The dialog's writer thread runs it; the benchmark
// runs the same code.
class CMessage;
class CMessageQueue;
class CScannerParvane;

// Runs until the end record and hands it back (the caller passes it on).
// A device error or a compare that differs throws CCmdError*; the record
// in hand is deleted on the way out. *pbFlashChanged (when given) is set
// as the first block's erase is sent: from then on a run that stops leaves
// the device's firmware incomplete.
CMessage* WriteAndCompareFirmware(CScannerParvane& scanner, CMessageQueue& work, CMessageQueue& display,
                                  bool* pbFlashChanged = nullptr);
