#include "ScannerState.h"

#include <algorithm>
#include <cstring>
#include "DevicePages.h"
#include "UsbIds.h"

namespace txemu {

ReplyArea ReplyArea::Of(const uint8_t* area, size_t length)
{
    ReplyArea a;
    a.length = (uint32_t)length;
    if (!area)
        return a;
    // Eight bytes at a time: most of an area is zero.
    size_t i = 0;
    while (i < length && a.marks.size() < MaxReplyMarks) {
        if (length - i >= 8) {
            uint64_t word;
            std::memcpy(&word, area + i, 8);
            if (word == 0) {
                i += 8;
                continue;
            }
        }
        size_t end = std::min(length, i + 8);
        for (; i < end && a.marks.size() < MaxReplyMarks; ++i)
            if (area[i])
                a.marks.emplace_back((uint32_t)i, area[i]);
    }
    return a;
}

std::vector<uint8_t> ReplyArea::Bytes() const
{
    std::vector<uint8_t> v(length, 0);
    for (const auto& m : marks)
        if (m.first < length)
            v[m.first] = m.second;
    return v;
}

bool IsBootProgram(const DeviceIdentity& identity)
{
    return identity.revision.size() == InquiryData::RevisionLength && identity.revision.back() == 'B';
}

namespace {

// The planned target as the faults keep it: one flag and what it needs.
int FaultTarget(int opcode)
{
    if (opcode >= 0 && (opcode & TransferPageFaultFlag))
        return opcode & (TransferPageFaultFlag | 0xFFFFFF);
    if (opcode >= 0 && (opcode & VendorParameterFaultFlag))
        return opcode & (VendorParameterFaultFlag | 0xFFFFFF);
    return opcode < 0 ? -1 : (opcode & (VendorFaultFlag | 0xFF));
}

}  // namespace

void PlanLeave(ScannerState& state, int opcode, uint32_t after)
{
    if (after == 0)
        return;
    InjectedFault f;
    f.opcode = FaultTarget(opcode);
    f.skip = after;
    f.leave = true;
    state.faults.push_back(f);
}

void PlanFault(ScannerState& state, int opcode, uint8_t key, uint8_t asc, uint8_t ascq, uint32_t count,
               uint32_t skip)
{
    if (count == 0)
        return;
    InjectedFault f;
    f.opcode = FaultTarget(opcode);
    f.sense.key = key;
    f.sense.asc = asc;
    f.sense.ascq = ascq;
    f.count = count;
    f.skip = skip;
    state.faults.push_back(f);
}

BusState::BusState() : vendorId(UsbIds::VendorTarvo), productId(UsbIds::ProductTxK480II) {}

void SetPresence(DeviceState& device, bool present)
{
    if (device.present != present)
        ++device.bus.presenceChanges;
    device.present = present;
}

bool SetIdentity(DeviceIdentity& identity, const char* vendor, const char* product, const char* revision)
{
    if (!vendor || !product || !revision || strlen(vendor) > InquiryData::VendorLength ||
        strlen(product) > InquiryData::ProductLength || strlen(revision) > InquiryData::RevisionLength)
        return false;
    identity.vendor = vendor;
    identity.product = product;
    identity.revision = revision;
    return true;
}

}  // namespace txemu
