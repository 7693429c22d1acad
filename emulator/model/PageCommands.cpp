/*
 * Serves the READ(10) and WRITE(10) page transfers. The CDB's data type and qualifier select a
 * page of PageState, and the 24-bit length either limits a read or must match a write. Image data
 * and page information go to ScanCommands, the key buffer and card slot are built per read, and
 * the counter, settings and double-feed pages are stored vectors. FeedDocuments advances the
 * counter page's totals as sheets are fed.
 */
#include "PageCommands.h"

#include "DevicePages.h"
#include "ScanCommands.h"

#include <algorithm>
#include <cstring>

namespace txemu {

namespace {

// The page a block's data type and qualifier name, or null.
std::vector<uint8_t>* FindPage(PageState& pages, uint8_t type, uint8_t qualifier)
{
    // Counter and settings share the service type and differ only by qualifier; any other pair
    // gives null, which both callers report as an invalid CDB field.
    if (type == DevicePage::DataTypeService && qualifier == CounterPage::Qualifier)
        return &pages.counter;
    if (type == DevicePage::DataTypeService && qualifier == DeviceSettingsPage::Qualifier)
        return &pages.settings;
    if (type == DevicePage::DataTypeDoubleFeed && qualifier == 0)
        return &pages.doubleFeed;
    return nullptr;
}

uint32_t TransferLength(const ScsiCommand& cmd)
{
    return DevicePage::GetUInt24(cmd.cdb, DevicePage::Transfer10::Length);
}

ScsiResponse Shorter(std::vector<uint8_t> page, uint32_t length)
{
    // Cuts to the requested length but never pads: asking for more than the page holds returns the
    // whole page without an error.
    page.resize(std::min<size_t>(page.size(), length));
    return ScsiResponse::Data(std::move(page));
}

ScsiResponse ReadPage(DeviceState& device, const ScsiCommand& cmd)
{
    PageState& pages = device.pages;
    uint8_t type = cmd.cdb[DevicePage::Transfer10::DataType];
    uint8_t qualifier = cmd.cdb[DevicePage::Transfer10::Qualifier];
    uint32_t length = TransferLength(cmd);
    if (type == DevicePage::DataTypeImage)
        return ReadImage(device, cmd);
    if (type == PageInfoDataType)
        return ReadPageInfo(device, cmd);
    if (type == DevicePage::DataTypeKeyBuffer && qualifier == 0) {
        // One press per read: its event bits, once.
        std::vector<uint8_t> page = pages.keyBuffer;
        // Events wait in keyEvents. Each read takes the oldest, so two presses need two reads, and
        // a read with none queued gives 0. A key held in diagnostics adds the pressed bit on every
        // read.
        page[KeyBuffer::EventBits] = 0;
        if (!pages.keyEvents.empty()) {
            page[KeyBuffer::EventBits] = pages.keyEvents.front();
            pages.keyEvents.pop_front();
        }
        if (device.diagnostics.keyHeld)
            page[KeyBuffer::EventBits] |= KeyBuffer::EventPressed;
        return Shorter(page, length);
    }
    if (type == DevicePage::DataTypeCardSlot && qualifier == 0)
        return Shorter(std::vector<uint8_t>(1, pages.cardSlot), length);
    std::vector<uint8_t>* page = FindPage(pages, type, qualifier);
    if (!page)
        return sense::InvalidCdbField();
    return Shorter(*page, length);
}

ScsiResponse WritePage(DeviceState& device, const ScsiCommand& cmd)
{
    PageState& pages = device.pages;
    uint8_t type = cmd.cdb[DevicePage::Transfer10::DataType];
    uint8_t qualifier = cmd.cdb[DevicePage::Transfer10::Qualifier];
    uint32_t length = TransferLength(cmd);
    std::vector<uint8_t>* page = nullptr;
    // The double-feed page can be read but never written: only the key buffer and the service
    // pages are writable.
    if (type == DevicePage::DataTypeKeyBuffer && qualifier == 0)
        page = &pages.keyBuffer;
    else if (type == DevicePage::DataTypeService)
        page = FindPage(pages, type, qualifier);
    if (!page)
        return sense::InvalidCdbField();
    // Pages are written whole.
    if (length != page->size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    // With counterWriteDropped set, a counter write reports success while the page keeps its old
    // counts.
    if (page == &pages.counter && pages.counterWriteDropped)
        return ScsiResponse::Good();
    std::memcpy(page->data(), cmd.dataOut, length);
    return ScsiResponse::Good();
}

}  // namespace

PageState::PageState()
    : counter(CounterPage::Size, 0),
      settings(DeviceSettingsPage::Size, 0),
      keyBuffer(KeyBuffer::Size, 0),
      doubleFeed(DoubleFeedPage::Size, 0)
{
    DevicePage::SetByte(counter.data(), CounterPage::SensorTypeFront, 1);
    DevicePage::SetByte(counter.data(), CounterPage::SensorTypeBack, 1);
    const char serial[] = "TK48A0012345";
    // sizeof serial - 1 leaves out the terminating NUL.
    CounterPage::SetSerialNumber(counter.data(), serial, sizeof serial - 1);
    DevicePage::SetDword(settings.data(), DeviceSettingsPage::SleepTime, DeviceSettingsPage::SleepOn);
    DevicePage::SetDword(settings.data(), DeviceSettingsPage::MaxDocumentLength, DeviceSettingsPage::LengthStandard);
    DevicePage::SetWord(settings.data(), DeviceSettingsPage::ScalingWord, DeviceSettingsPage::ScalingUnity);
    DevicePage::SetDword(settings.data(), DeviceSettingsPage::AutoOffTime, 14400000);
}

// True only when every stored page still has the fixed size of its layout.
bool PageSizesValid(const PageState& p)
{
    return p.counter.size() == CounterPage::Size && p.settings.size() == DeviceSettingsPage::Size &&
           p.keyBuffer.size() == KeyBuffer::Size && p.doubleFeed.size() == DoubleFeedPage::Size;
}

void FeedDocuments(PageState& pages, uint32_t count, bool throughCardSlot)
{
    uint8_t* c = pages.counter.data();
    // Both totals grow by count: 3 sheets move each total on by 3, and the card count too when
    // they come through the card slot.
    for (size_t field : {CounterPage::TotalCount, CounterPage::TotalCount2})
        DevicePage::SetDword(c, field, DevicePage::GetDword(c, field) + count);
    if (throughCardSlot)
        DevicePage::SetDword(c, CounterPage::CardCount, DevicePage::GetDword(c, CounterPage::CardCount) + count);
}

void AddPageCommands(CommandTable& table)
{
    // Both entries use the Transfer10 CDB size; the read moves data to the host, and the write
    // moves data from it.
    table.Add(DevicePage::Transfer10::OpRead, {ReadPage, DevicePage::Transfer10::Size, DataDirection::In});
    table.Add(DevicePage::Transfer10::OpWrite, {WritePage, DevicePage::Transfer10::Size, DataDirection::Out});
}

}  // namespace txemu
