/*
 * Converts the gain, offset and LED-level members of a tagSETTING block to and from a text of line
 * pairs, and moves that text through a file. One table maps each key to a byte offset inside the
 * block and a width, and every lookup, read and store goes through it, so its order is also the
 * order written. Formatting walks the table, writing a key line and a decimal value line for each
 * entry. Applying splits the text into pairs and checks every known key into side arrays; only
 * then does it store them, so a refused text changes no member. The file functions wrap these two
 * with fopen in text mode.
 */
#include "LedAdjustmentFile.h"
#include "AdjustSupport.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One table entry: the key text, where its member sits in the block, and whether that member is a
// WORD (LED level) or a BYTE (AFE register).
struct LedItem {
    const char* key;
    size_t offset;  // in tagSETTING
    bool word;      // 16 bits; else 8
};

// The offset is the sub-struct's place in tagSETTING plus the member's place in the sub-struct,
// giving one byte offset from the start of the block.
#define AFE_ITEM(key, set, member) {key, offsetof(tagSETTING, set) + offsetof(tagAFESET, member), false}
#define LED_ITEM(key, set, member) {key, offsetof(tagSETTING, set) + offsetof(tagLEDSET, member), true}

// Table index is the item index used by LedAdjustmentKey and by the bSet and values arrays in
// ApplyLedAdjustmentText.
const LedItem kItems[LedAdjustmentItemCount] = {
    AFE_ITEM("Gain Front and Red", setGain, FrontAndFBRed),
    AFE_ITEM("Offset Front and Red", setOffset, FrontAndFBRed),
    AFE_ITEM("Gain Back and Blue", setGain, BackAndFBBlueGrayEven),
    AFE_ITEM("Offset Back and Blue", setOffset, BackAndFBBlueGrayEven),
    AFE_ITEM("Gain Green", setGain, FBGreenGrayOdd),
    AFE_ITEM("Offset Green", setOffset, FBGreenGrayOdd),
    LED_ITEM("LED Front Red", setLEDFront, Red),
    LED_ITEM("LED Front Green", setLEDFront, Green),
    LED_ITEM("LED Front Blue", setLEDFront, Blue),
    LED_ITEM("LED Back Red", setLEDBack, Red),
    LED_ITEM("LED Back Green", setLEDBack, Green),
    LED_ITEM("LED Back Blue", setLEDBack, Blue),
    LED_ITEM("LED Front Opposite Red", setLEDFront, OppositeRed),
    LED_ITEM("LED Front Opposite Green", setLEDFront, OppositeGreen),
    LED_ITEM("LED Front Opposite Blue", setLEDFront, OppositeBlue),
    LED_ITEM("LED Back Opposite Red", setLEDBack, OppositeRed),
    LED_ITEM("LED Back Opposite Green", setLEDBack, OppositeGreen),
    LED_ITEM("LED Back Opposite Blue", setLEDBack, OppositeBlue),
};

#undef AFE_ITEM
#undef LED_ITEM

// Linear, case-sensitive exact match over all 18 keys; nullptr for any other text, including a key
// with stray blanks.
const LedItem* FindItem(const std::string& key)
{
    for (const LedItem& item : kItems)
        if (key == item.key)
            return &item;
    return nullptr;
}

// Returns the member widened to int: a WORD member gives 0 to 65535, a BYTE member 0 to 255.
int ReadItem(const tagSETTING& s, const LedItem& item)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&s) + item.offset;
    if (item.word) {
        WORD w;
        // memcpy rather than a WORD* cast, so the read does not depend on the member's alignment.
        memcpy(&w, p, sizeof w);
        return w;
    }
    return *p;
}

// Narrows value to the member's width; ApplyLedAdjustmentText has already limited it to
// 0..RegisterMax or 0..LedLevelMax, so no bits are lost.
void StoreItem(tagSETTING& s, const LedItem& item, long value)
{
    BYTE* p = reinterpret_cast<BYTE*>(&s) + item.offset;
    if (item.word) {
        const WORD w = (WORD)value;
        memcpy(p, &w, sizeof w);
    } else {
        *p = (BYTE)value;
    }
}

// The next line without its end, or false when the text has none left.
bool NextLine(const std::string& text, size_t& pos, std::string& line)
{
    // Once pos has passed the last character there is no line, so a text ending in "\n" yields no
    // empty final line: "a\nb\n" gives "a" and "b".
    if (pos >= text.size())
        return false;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        end = text.size();
    line.assign(text, pos, end - pos);
    // Drops a CR left by CR LF endings when the text did not pass through text-mode reading.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // May step one past size() on the last unterminated line; the next call then sees pos >=
    // size() and stops.
    pos = end + 1;
    return true;
}

// A value line is a decimal number and nothing else; blanks around it are
// forgiven. A number too long for any member reads as LONG_MAX.
bool ParseValue(const std::string& line, long& value)
{
    // Trims spaces and tabs from both ends first: " 42\t" leaves b=1, e=3 and reads 42.
    size_t b = 0, e = line.size();
    while (b < e && (line[b] == ' ' || line[b] == '\t'))
        ++b;
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t'))
        --e;
    if (b == e)
        return false;
    // Any character other than 0-9, including a sign, refuses the line, so no negative value can
    // pass.
    value = 0;
    for (size_t i = b; i < e; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        // Once value holds nine digits the next digit saturates to LONG_MAX, which every range
        // check then refuses; "1234567890" reads as LONG_MAX.
        value = value > 99999999 ? LONG_MAX : value * 10 + (line[i] - '0');
    }
    return true;
}

} // namespace

// Key of item nIndex in written order; nullptr outside 0..LedAdjustmentItemCount-1.
const char* LedAdjustmentKey(int nIndex)
{
    return nIndex >= 0 && nIndex < LedAdjustmentItemCount ? kItems[nIndex].key : nullptr;
}

std::string FormatLedAdjustmentText(const tagSETTING& setting)
{
    std::string text;
    char value[16];
    for (const LedItem& item : kItems) {
        // A WORD member is at most 65535, so its decimal text fits easily in the 16-byte buffer.
        snprintf(value, sizeof value, "%d", ReadItem(setting, item));
        text += item.key;
        text += '\n';
        text += value;
        text += '\n';
    }
    return text;
}

int ApplyLedAdjustmentText(tagSETTING& setting, const std::string& text, LedAdjustmentFault* pFault)
{
    // The whole text is checked before any member changes: a file that is
    // refused leaves the block, and so the scanner, as it was. A text that
    // sets a few members leaves the others as the scanner holds them; one
    // that sets none would send the block unchanged as if the file had been
    // applied, so it is refused. A key given twice leaves in doubt which
    // value was meant.
    long values[LedAdjustmentItemCount] = {};
    // bSet marks the members a known key has already set, and values holds what the text gave
    // them, both indexed as kItems.
    bool bSet[LedAdjustmentItemCount] = {};
    LedAdjustmentFault fault;
    // Records the line on the shared fault, copies the fault out when pFault is given, and yields
    // -1, so each refusal below is a single return.
    auto refuse = [&](int nLine) {
        fault.nLine = nLine;
        if (pFault)
            *pFault = fault;
        return -1;
    };
    size_t pos = 0;
    int nLine = 0;
    std::string key, value;
    // Lines are taken in pairs: the key, then the next line as its value, whatever that line
    // holds.
    while (NextLine(text, pos, key)) {
        ++nLine;
        // A key on the text's last line has no value line; nLine then still counts only the key
        // line.
        const bool bHasValue = NextLine(text, pos, value);
        if (bHasValue)
            ++nLine;
        const LedItem* item = FindItem(key);
        // An unknown key is skipped together with its value line, so the pair reading stays in
        // step.
        if (!item)
            continue;
        // Pointer difference back into kItems gives the item's index for bSet and values.
        const size_t index = (size_t)(item - kItems);
        // Sets the item's upper limit from its width: LED levels go up to 8191, AFE registers up
        // to 255.
        const long nMax = item->word ? LedLevelMax : RegisterMax;
        long v = 0;
        // A repeated key is refused at its key line, which is one line before the current count
        // when a value line was read.
        if (bSet[index]) {
            fault.strReason.Format("\"%s\" is given a second time", item->key);
            return refuse(bHasValue ? nLine - 1 : nLine);
        }
        if (!bHasValue) {
            fault.strReason.Format("the value line of \"%s\" is missing", item->key);
            // Reports the line after the key, the place where the value should have been.
            return refuse(nLine + 1);
        }
        if (!ParseValue(value, v)) {
            fault.strReason.Format("\"%s\" is no decimal number (\"%s\")", value.c_str(), item->key);
            return refuse(nLine);
        }
        // ParseValue gives only non-negative numbers, so the upper limit is the one bound left to
        // check; for example 300 for a gain is refused.
        if (v > nMax) {
            fault.strReason.Format("%s is outside 0 to %ld (\"%s\")", value.c_str(), nMax, item->key);
            return refuse(nLine);
        }
        bSet[index] = true;
        values[index] = v;
    }
    int nSet = 0;
    for (size_t i = 0; i < LedAdjustmentItemCount; ++i)
        nSet += bSet[i] ? 1 : 0;
    if (nSet == 0) {
        fault.strReason = "it sets no value";
        return refuse(0);
    }
    // Stores only the members the text set; the others keep what the block already held.
    for (size_t i = 0; i < LedAdjustmentItemCount; ++i)
        if (bSet[i])
            StoreItem(setting, kItems[i], values[i]);
    // A clean fault on success, so a caller that reuses one fault object sees IsRefused() false.
    if (pFault)
        *pFault = LedAdjustmentFault();
    return nSet;
}

// AdjustTempFile supplies the folder; the file name is fixed.
CString LedAdjustmentPath()
{
    return AdjustTempFile("ledAdjustment.txt");
}

// Text mode turns each "\n" into CR LF on disk, and "w" replaces any earlier file.
BOOL SaveLedAdjustmentFile(const char* pszPath, const tagSETTING& setting)
{
    FILE* f = fopen(pszPath, "w");
    if (!f)
        return FALSE;
    const std::string text = FormatLedAdjustmentText(setting);
    // A short write is noted, but the file is still closed; the call succeeds only when both the
    // write and the close succeed.
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && written;
}

BOOL ReadLedAdjustmentFile(const char* pszPath, tagSETTING& setting, LedAdjustmentFault* pFault)
{
    // Clears the fault first, so a file that cannot be opened reports FALSE with an empty reason,
    // and callers can tell it apart from a refused text.
    if (pFault)
        *pFault = LedAdjustmentFault();
    FILE* f = fopen(pszPath, "r");
    if (!f)
        return FALSE;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads the whole file in 4096-byte blocks before parsing; text mode has already turned CR LF
    // into "\n".
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    // Any count of stored members is success; only -1 (refused) gives FALSE.
    return ApplyLedAdjustmentText(setting, text, pFault) >= 0;
}
