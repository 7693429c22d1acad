#pragma once
// The device's sense codes by name, for the tool, the emulated scanner and
// the tests alike. Each name stands for the three values sense key, ASC,
// ASCQ as a call takes them (IsSense(SENSE_COVER_OPEN), Check(...),
// InjectSense(op, SENSE_..., count)), so the same name serves every
// interface that takes the triple.

// Key 2, not ready.
#define SENSE_NOT_READY 2, 0x04, 0x00
#define SENSE_BECOMING_READY 2, 0x04, 0x01
#define SENSE_NOT_READY_NO_PAGE 2, 0x3A, 0x00

// Key 3, medium error: the paper path.
#define SENSE_WRITE_ERROR 3, 0x0C, 0x00
#define SENSE_UNRECOVERED_READ_ERROR 3, 0x11, 0x00
#define SENSE_NO_PAGE_IN_FEEDER 3, 0x3A, 0x00
#define SENSE_POSITIONING_ERROR 3, 0x3B, 0x00
#define SENSE_LAMP_OVER 3, 0x60, 0x00
#define SENSE_PAPER_JAM 3, 0x80, 0x00
#define SENSE_COVER_OPEN 3, 0x80, 0x01
#define SENSE_PAPER_JAM_2 3, 0x80, 0x02

// Key 4, hardware error.
#define SENSE_INTERNAL_FAILURE 4, 0x44, 0x00
// The device holds a diagnostic code for RECEIVE DIAGNOSTIC.
#define SENSE_HARDWARE_DIAGNOSTIC 4, 0x80, 0x04

// Key 5, illegal request.
#define SENSE_PARAMETER_LIST_LENGTH 5, 0x1A, 0x00
#define SENSE_INVALID_OPERATION_CODE 5, 0x20, 0x00
#define SENSE_ADDRESS_OUT_OF_RANGE 5, 0x21, 0x00
#define SENSE_INVALID_FIELD_IN_CDB 5, 0x24, 0x00
#define SENSE_INVALID_FIELD_IN_PARAMETERS 5, 0x26, 0x00
#define SENSE_COMMAND_SEQUENCE_ERROR 5, 0x2C, 0x00
#define SENSE_TOO_MANY_WINDOWS 5, 0x2C, 0x01
#define SENSE_ILLEGAL_NO_PAGE_IN_FEEDER 5, 0x3A, 0x00

// Key 7, data protect: the flash area is write-protected.
#define SENSE_WRITE_PROTECTED 7, 0x27, 0x00
