#pragma once
// Command blocks and answers as the emulated device sees them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace txemu {

// Fixed-format sense data of one failed command.
struct SenseData {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool ili = false;    // incorrect length: info holds the residue
    uint32_t info = 0;

    bool operator==(const SenseData& o) const
    {
        return key == o.key && asc == o.asc && ascq == o.ascq && ili == o.ili && info == o.info;
    }
};

const size_t FixedSenseLength = 14;

// The 14 bytes a REQUEST SENSE answers for the given sense.
std::vector<uint8_t> BuildFixedSense(const SenseData& sense);

enum class DataDirection : uint8_t { None, In, Out };

struct ScsiCommand {
    uint8_t cdb[16] = {};
    size_t cdbLength = 0;
    DataDirection direction = DataDirection::None;
    const uint8_t* dataOut = nullptr;  // direction Out: dataOutLength bytes
    size_t dataOutLength = 0;
    size_t readLength = 0;             // direction In: room the host gave
    // Direction In, optional: the host's own area of readLength bytes. A
    // handler of large reads may fill it directly instead of answering a
    // copy in dataIn (ScsiResponse::inPlace).
    uint8_t* readArea = nullptr;

    uint8_t Opcode() const { return cdb[0]; }
};

struct ScsiResponse {
    bool good = true;
    std::vector<uint8_t> dataIn;       // may be shorter or longer than asked
    size_t inPlace = 0;                // bytes put straight into the command's readArea
    SenseData sense;

    // Bytes the host receives, wherever they are.
    size_t DataInSize() const { return inPlace ? inPlace : dataIn.size(); }

    static ScsiResponse Good() { return ScsiResponse(); }
    static ScsiResponse Data(std::vector<uint8_t> bytes)
    {
        ScsiResponse r;
        r.dataIn = std::move(bytes);
        return r;
    }
    static ScsiResponse Check(uint8_t key, uint8_t asc, uint8_t ascq)
    {
        ScsiResponse r;
        r.good = false;
        r.sense.key = key;
        r.sense.asc = asc;
        r.sense.ascq = ascq;
        return r;
    }
};

// Sense of the usual refusals.
namespace sense {
const uint8_t IllegalRequest = 5;
inline ScsiResponse InvalidOpcode() { return ScsiResponse::Check(IllegalRequest, 0x20, 0x00); }
inline ScsiResponse InvalidCdbField() { return ScsiResponse::Check(IllegalRequest, 0x24, 0x00); }
inline ScsiResponse ParameterListLength() { return ScsiResponse::Check(IllegalRequest, 0x1A, 0x00); }
}  // namespace sense

}  // namespace txemu
