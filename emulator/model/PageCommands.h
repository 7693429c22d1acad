#pragma once
// READ(10) and WRITE(10) of the device's pages.
#include "CommandTable.h"

namespace txemu {

void AddPageCommands(CommandTable& table);

// Documents pass the feeder: every count of the counter page moves on by
// `pages` (the card count too when they come through the card slot).
void FeedDocuments(PageState& pages, uint32_t count, bool throughCardSlot);

}  // namespace txemu
