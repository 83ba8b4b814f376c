#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/MidiMessage.h"

namespace {

std::vector<BYTE> Bytes(const CMidiMessage& m)
{
    return std::vector<BYTE>(m.GetData(), m.GetData() + m.GetLength());
}

struct SAssignCase {
    const char* name;
    std::vector<BYTE> input;
    std::vector<BYTE> expected;
};

TEST(MidiMessageTest, AssignTakesTheLengthTheStatusAsksFor)
{
    const SAssignCase cases[] = {
        {"note on", {0x90, 0x40, 0x7F}, {0x90, 0x40, 0x7F}},
        {"note on, extra bytes", {0x91, 0x40, 0x7F, 0x55}, {0x91, 0x40, 0x7F}},
        {"note on, short input", {0x90, 0x40}, {0x90, 0x40}},
        {"controller", {0xB0, 0x07, 0x64}, {0xB0, 0x07, 0x64}},
        {"pitch bend", {0xE3, 0x00, 0x40}, {0xE3, 0x00, 0x40}},
        {"program change", {0xC2, 0x05, 0x07}, {0xC2, 0x05}},
        {"channel pressure", {0xD0, 0x33, 0x07}, {0xD0, 0x33}},
        {"sysex to the first F7", {0xF0, 0x01, 0x02, 0xF7, 0x03, 0xF7}, {0xF0, 0x01, 0x02, 0xF7}},
        {"sysex without F7 takes what there is", {0xF0, 0x01, 0x02}, {0xF0, 0x01, 0x02}},
        {"escape packet", {0xF7, 0x01, 0xF7, 0x09}, {0xF7, 0x01, 0xF7}},
        {"time code", {0xF1, 0x11, 0x22}, {0xF1, 0x11}},
        {"song select", {0xF3, 0x02, 0x22}, {0xF3, 0x02}},
        {"song position", {0xF2, 0x01, 0x02, 0x03}, {0xF2, 0x01, 0x02}},
        {"tune request", {0xF6, 0x01}, {0xF6}},
        {"clock", {0xF8, 0x01}, {0xF8}},
        {"start", {0xFA, 0x01}, {0xFA}},
        {"continue", {0xFB, 0x01}, {0xFB}},
        {"stop", {0xFC, 0x01}, {0xFC}},
        {"active sensing", {0xFE, 0x01}, {0xFE}},
        {"meta event", {0xFF, 0x03, 0x02, 'a', 'b', 'c'}, {0xFF, 0x03, 0x02, 'a', 'b'}},
        {"meta event, empty", {0xFF, 0x2F, 0x00, 0x11}, {0xFF, 0x2F, 0x00}},
        {"meta event, short header", {0xFF, 0x03}, {0xFF}},
        {"meta event, short body", {0xFF, 0x01, 0x05, 'a'}, {0xFF, 0x01, 0x05, 'a'}},
        {"undefined F4", {0xF4, 0x01, 0x02}, {}},
        {"undefined F5", {0xF5, 0x01, 0x02}, {}},
        {"undefined F9", {0xF9, 0x01}, {}},
        {"undefined FD", {0xFD, 0x01}, {}},
        {"no status byte", {0x40, 0x7F, 0x01}, {}},
        {"nothing", {}, {}},
    };
    for (const SAssignCase& c : cases) {
        CMidiMessage m;
        m.FromShort(0x80, 1, 2);   // a previous content must be replaced
        m.Assign(c.input.data(), static_cast<int>(c.input.size()));
        EXPECT_EQ(Bytes(m), c.expected) << c.name;
        EXPECT_EQ(m.IsEmpty(), c.expected.empty()) << c.name;
    }
}

TEST(MidiMessageTest, FromShortTruncatesAndNeedsAStatusByte)
{
    struct SCase {
        int status, d1, d2;
        std::vector<BYTE> expected;
    } const cases[] = {
        {0x90, 0x140, 0x17F, {0x90, 0x40, 0x7F}},
        {0x1C3, 5, 9, {0xC3, 0x05}},
        {0x40, 1, 2, {}},
        {0x100, 1, 2, {}},
        {0xF8, 1, 2, {0xF8}},
        {0xF0, 1, 2, {0xF0, 0x01, 0x02}},
    };
    for (const SCase& c : cases) {
        CMidiMessage m;
        m.FromShort(c.status, c.d1, c.d2);
        EXPECT_EQ(Bytes(m), c.expected) << std::hex << c.status;
    }
}

TEST(MidiMessageTest, FromHexText)
{
    struct SCase {
        const char* text;
        std::vector<BYTE> expected;
    } const cases[] = {
        {"90407F", {0x90, 0x40, 0x7F}},
        {"90407f", {0x90, 0x40, 0x7F}},
        {"90407F1", {0x90, 0x40, 0x7F}},
        {"0102", {0xF0, 0x01, 0x02, 0xF7}},
        {"F00102", {0xF0, 0x01, 0x02, 0xF7}},
        {"F00102F7", {0xF0, 0x01, 0x02, 0xF7}},
        {"F001F702", {0xF0, 0x01, 0xF7}},
        {"C0", {0xC0}},
        {"ZZ", {0xF0, 0x00, 0xF7}},
        {"", {}},
        {"9", {}},
    };
    for (const auto& c : cases) {
        CMidiMessage m;
        m.FromHexText(c.text);
        EXPECT_EQ(Bytes(m), c.expected) << '"' << c.text << '"';
    }
    CMidiMessage none;
    none.FromHexText(nullptr);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(MidiMessageTest, ToHexText)
{
    CMidiMessage m;
    EXPECT_STREQ(m.ToHexText(), "");
    m.FromShort(0x9A, 0x0B, 0x7F);
    EXPECT_STREQ(m.ToHexText(), "9A0B7F");
    m.FromHexText("f07e7f0601f7");
    EXPECT_STREQ(m.ToHexText(), "F07E7F0601F7");
}

TEST(MidiMessageTest, CopiesAreDeep)
{
    const BYTE meta[] = {0xFF, 0x03, 0x03, 'a', 'b', 'c'};
    CMidiMessage original;
    original.Assign(meta, 6);

    CMidiMessage copy(original);
    CMidiMessage assigned;
    assigned = original;
    original.m_pData[3] = 'x';
    EXPECT_EQ(copy.GetMetaText(), CString("abc"));
    EXPECT_EQ(assigned.GetMetaText(), CString("abc"));
    EXPECT_NE(copy.GetData(), original.GetData());

    assigned = CMidiMessage();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.GetData(), nullptr);
}

// Short messages sit inside the object and long ones on the heap: copies, moves and re-assigns
// between the two keep the bytes and never free what the other owns.
TEST(MidiMessageTest, CopiesAndMovesAcrossTheInlineLimit)
{
    const std::vector<BYTE> kShort = {0x90, 0x3C, 0x64};
    const std::vector<BYTE> kLong = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7};
    const std::vector<BYTE> kEmpty;
    const std::vector<BYTE>* kShapes[] = {&kEmpty, &kShort, &kLong};
    auto make = [](const std::vector<BYTE>& bytes) {
        CMidiMessage m;
        if (!bytes.empty())
            m.Assign(bytes.data(), static_cast<int>(bytes.size()));
        return m;
    };
    for (const std::vector<BYTE>* pSource : kShapes) {
        for (const std::vector<BYTE>* pTarget : kShapes) {
            SCOPED_TRACE(testing::Message() << pSource->size() << " over " << pTarget->size());
            CMidiMessage source = make(*pSource);
            CMidiMessage copied = make(*pTarget);
            copied = source;
            EXPECT_EQ(Bytes(copied), *pSource);
            EXPECT_EQ(Bytes(source), *pSource);

            CMidiMessage moved = make(*pTarget);
            moved = std::move(source);
            EXPECT_EQ(Bytes(moved), *pSource);
            EXPECT_TRUE(source.IsEmpty());

            CMidiMessage constructed(std::move(moved));
            EXPECT_EQ(Bytes(constructed), *pSource);
            EXPECT_TRUE(moved.IsEmpty());
            // The moved bytes are the new owner's own, not the old object's.
            if (!pSource->empty()) {
                constructed.m_pData[1] ^= 0x01;
                EXPECT_EQ(Bytes(copied), *pSource);
            }
        }
    }
    // Assigning from the message's own bytes keeps them.
    for (const std::vector<BYTE>* pShape : {&kShort, &kLong}) {
        CMidiMessage m = make(*pShape);
        m.Assign(m.GetData(), m.GetLength());
        EXPECT_EQ(Bytes(m), *pShape);
    }
}

TEST(MidiMessageTest, Accessors)
{
    struct SCase {
        std::vector<BYTE> bytes;
        int channel, data1, data2;
    } const cases[] = {
        {{0x93, 0x40, 0x7F}, 3, 0x40, 0x7F},
        {{0xCF, 0x05}, 15, 5, 0},
        {{0xF2, 0x01, 0x02}, 0, 0, 0},
        {{0xF8}, 0, 0, 0},
        {{}, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        CMidiMessage m;
        m.Assign(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(m.GetChannel(), c.channel);
        EXPECT_EQ(m.GetData1(), c.data1);
        EXPECT_EQ(m.GetData2(), c.data2);
    }
}

}   // namespace
