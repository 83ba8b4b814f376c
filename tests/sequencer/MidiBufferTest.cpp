#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequencer/MidiBuffer.h"

namespace {

using Entry = CMidiBuffer::CEntry;

struct Event {
    double time;
    std::vector<BYTE> bytes;
};

CMidiMessage Message(const std::vector<BYTE>& bytes)
{
    CMidiMessage m;
    m.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return m;
}

void AddAll(CMidiBuffer& buffer, const std::vector<Event>& events)
{
    for (const Event& e : events)
        buffer.Add(e.time, Message(e.bytes));
}

// "time:HEX" per entry in order.
std::vector<std::string> Listing(const CMidiBuffer& buffer)
{
    std::vector<std::string> out;
    for (const Entry* p : buffer)
        out.push_back(std::to_string(p->m_time).substr(0, 4) + ":" + p->m_pMessage->ToHexText().str());
    return out;
}

// Index of each entry's partner in the buffer's order, -1 when unpaired; and every link is mutual.
std::vector<int> Partners(const CMidiBuffer& buffer)
{
    std::vector<const Entry*> order(buffer.begin(), buffer.end());
    std::vector<int> out;
    for (const Entry* p : order) {
        int index = -1;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == p->m_pPartner)
                index = static_cast<int>(i);
        if (p->m_pPartner) {
            EXPECT_EQ(p->m_pPartner->m_pPartner, p);
        }
        out.push_back(index);
    }
    return out;
}

TEST(MidiBuffer, OrdersAndPairsEntries)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> expectOrder;
        std::vector<int> expectPartners;
        size_t expectPending;
        double expectLength;
    };
    const Case cases[] = {
        {"same pitch overlapping pairs first with first",
         {{0, {0x90, 60, 100}}, {1, {0x90, 60, 90}}, {2, {0x80, 60, 0}}, {3, {0x80, 60, 0}}},
         {"0.00:903C64", "1.00:903C5A", "2.00:803C00", "3.00:803C00"},
         {2, 3, 0, 1},
         0,
         3.0},
        {"velocity 0 and a short note-on end a note",
         {{0, {0x90, 60, 100}}, {0, {0x91, 62, 100}}, {1, {0x90, 60, 0}}, {2, {0x91, 62}}},
         {"0.00:903C64", "0.00:913E64", "1.00:903C00", "2.00:913E"},
         {2, 3, 0, 1},
         0,
         2.0},
        {"a note-off without its note-on is dropped",
         {{0, {0x80, 61, 0}}, {1, {0x90, 60, 100}}, {2, {0x80, 61, 0}}, {3, {0x81, 60, 0}}},
         {"1.00:903C64"},
         {-1},
         1,
         1.0},
        {"channels pair apart",
         {{0, {0x90, 60, 100}}, {0, {0x91, 60, 100}}, {1, {0x81, 60, 0}}},
         {"0.00:903C64", "0.00:913C64", "1.00:813C00"},
         {-1, 2, 1},
         1,
         1.0},
        {"at one time meta, control, note-on, note-off, in that order",
         {{1, {0x90, 60, 100}}, {1, {0x80, 60, 0}}, {1, {0xB0, 7, 127}}, {1, {0xFF, 0x51, 3, 7, 0xA1, 0x20}}},
         {"1.00:FF510307A120", "1.00:B0077F", "1.00:903C64", "1.00:803C00"},
         {-1, -1, 3, 2},
         0,
         1.0},
        {"equal entries keep their arrival order",
         {{2, {0xB0, 1, 1}}, {2, {0xB1, 2, 2}}, {0.5, {0xC0, 5}}, {2, {0xB0, 3, 3}}},
         {"0.50:C005", "2.00:B00101", "2.00:B10202", "2.00:B00303"},
         {-1, -1, -1, -1},
         0,
         2.0},
        {"a late entry added first still sorts by time",
         {{4, {0x90, 64, 1}}, {0, {0x90, 64, 1}}, {5, {0x80, 64, 0}}},
         {"0.00:904001", "4.00:904001", "5.00:804000"},
         {-1, 2, 1},
         1,
         5.0},
    };
    // A recording buffer takes its entries from a supply just large enough: the same buffer.
    for (const bool bSupplied : {false, true})
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (bSupplied ? ", supplied" : "");
            CMidiBuffer buffer;
            if (bSupplied)
                buffer.SupplyEntries(c.events.size());
            AddAll(buffer, c.events);
            EXPECT_EQ(Listing(buffer), c.expectOrder) << name;
            EXPECT_EQ(Partners(buffer), c.expectPartners) << name;
            EXPECT_EQ(buffer.GetPendingNoteOns().size(), c.expectPending) << name;
            EXPECT_DOUBLE_EQ(buffer.GetLength(), c.expectLength) << name;
            EXPECT_EQ(buffer.GetLostCount(), 0u) << name;
        }
}

// What finds the supply empty is counted and left out; what the buffer holds stays paired, and a
// note it could not close stays open until there is room.
TEST(MidiBuffer, ASuppliedBufferThatRunsOutCountsWhatFoundNoRoom)
{
    CMidiBuffer buffer;
    buffer.SupplyEntries(3);
    // The note-off without its note-on gives its entry back.
    AddAll(buffer, {{0, {0x90, 60, 100}}, {0.5, {0x80, 61, 0}}, {1, {0x90, 62, 90}}, {2, {0x80, 60, 0}},
                    {3, {0x80, 62, 0}}, {3, {0xB0, 7, 1}}});
    EXPECT_EQ(buffer.GetLostCount(), 2u);
    EXPECT_EQ(Listing(buffer), (std::vector<std::string>{"0.00:903C64", "1.00:903E5A", "2.00:803C00"}));
    EXPECT_EQ(Partners(buffer), (std::vector<int>{2, -1, 0}));
    buffer.CloseOpenNotes(4.0);
    EXPECT_EQ(buffer.GetLostCount(), 3u);
    ASSERT_EQ(buffer.GetPendingNoteOns().size(), 1u);
    EXPECT_DOUBLE_EQ(buffer.GetLength(), 2.0);

    buffer.SupplyEntries(1);
    buffer.CloseOpenNotes(4.0);
    EXPECT_EQ(Listing(buffer), (std::vector<std::string>{"0.00:903C64", "1.00:903E5A", "2.00:803C00", "4.00:803E00"}));
    EXPECT_EQ(Partners(buffer), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_TRUE(buffer.GetPendingNoteOns().empty());

    // Without its supply the buffer grows as any other.
    buffer.ReleaseSupply();
    EXPECT_FALSE(buffer.HasSupply());
    AddAll(buffer, {{5, {0x90, 64, 1}}, {6, {0x80, 64, 0}}});
    EXPECT_EQ(buffer.GetCount(), 6u);
    EXPECT_EQ(buffer.GetLostCount(), 3u);
}

TEST(MidiBuffer, DiscardsEntriesWithoutMessageAndTracksTheNoteRange)
{
    CMidiBuffer buffer;
    buffer.Add(new Entry(3.0, nullptr));
    buffer.Add(nullptr);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_DOUBLE_EQ(buffer.GetLength(), 0.0);
    EXPECT_EQ(buffer.GetLowestNote(), 127);
    EXPECT_EQ(buffer.GetHighestNote(), 0);

    // Only sounding note-ons count for the range.
    AddAll(buffer, {{0, {0x90, 70, 1}}, {0, {0x90, 20, 0}}, {1, {0x92, 40, 9}}, {1, {0xB0, 10, 5}}});
    EXPECT_EQ(buffer.GetLowestNote(), 40);
    EXPECT_EQ(buffer.GetHighestNote(), 70);

    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_TRUE(buffer.GetPendingNoteOns().empty());
    EXPECT_EQ(buffer.GetLowestNote(), 127);
    EXPECT_EQ(buffer.GetHighestNote(), 0);
    EXPECT_DOUBLE_EQ(buffer.GetLength(), 0.0);
}

TEST(MidiBuffer, ClosesOpenNotesAtTheGivenTime)
{
    CMidiBuffer buffer;
    AddAll(buffer, {{0, {0x90, 60, 100}}, {1, {0x93, 62, 50}}, {1.5, {0x80, 60, 0}}, {2, {0x90, 60, 70}}});
    buffer.CloseOpenNotes(6.0);
    EXPECT_EQ(Listing(buffer),
              (std::vector<std::string>{"0.00:903C64", "1.00:933E32", "1.50:803C00", "2.00:903C46", "6.00:833E00",
                                        "6.00:803C00"}));
    EXPECT_EQ(Partners(buffer), (std::vector<int>{2, 4, 0, 5, 1, 3}));
    EXPECT_TRUE(buffer.GetPendingNoteOns().empty());
    EXPECT_DOUBLE_EQ(buffer.GetLength(), 6.0);
    // A later note-off finds nothing open any more.
    buffer.Add(7.0, Message({0x80, 60, 0}));
    EXPECT_EQ(buffer.GetCount(), 6u);
}

TEST(MidiBuffer, SetLengthRefusesTheSameLengthAndTimesBeforeTheLastEntry)
{
    CMidiBuffer empty;
    EXPECT_FALSE(empty.SetLength(0.0));
    EXPECT_TRUE(empty.SetLength(-2.0));
    EXPECT_DOUBLE_EQ(empty.GetLength(), -2.0);

    CMidiBuffer buffer;
    AddAll(buffer, {{1, {0xB0, 7, 1}}, {3, {0xB0, 7, 2}}});
    const struct {
        double time;
        bool expect;
        double expectLength;
    } cases[] = {{2.0, false, 3.0}, {3.0, false, 3.0}, {8.0, true, 8.0}, {3.0, true, 3.0}, {3.5, true, 3.5}};
    for (const auto& c : cases) {
        EXPECT_EQ(buffer.SetLength(c.time), c.expect) << c.time;
        EXPECT_DOUBLE_EQ(buffer.GetLength(), c.expectLength) << c.time;
    }
}

TEST(MidiBuffer, NoteRectanglesSpreadOverAtLeastTenRows)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        int entry;   // index in order
        Gdiplus::RectF expect;
    };
    const std::vector<Event> narrow = {
        {0, {0x90, 60, 100}}, {1, {0x90, 62, 100}}, {2, {0x80, 60, 0}}, {4, {0x80, 62, 0}}};
    const std::vector<Event> wide = {{0, {0x90, 40, 1}}, {0, {0x90, 59, 1}}, {2, {0x80, 40, 0}}, {2, {0x80, 59, 0}}};
    const Case cases[] = {
        {"lowest of a narrow range", narrow, 0, {0.0f, 0.6f, 0.5f, 0.1f}},
        {"highest of a narrow range", narrow, 1, {0.25f, 0.4f, 0.75f, 0.1f}},
        {"a note-off has none", narrow, 2, {}},
        {"lowest of a wide range sits at the bottom", wide, 0, {0.0f, 0.95f, 1.0f, 0.05f}},
        {"highest of a wide range sits at the top", wide, 1, {0.0f, 0.0f, 1.0f, 0.05f}},
        {"an open note has none", {{0, {0x90, 60, 100}}, {1, {0xB0, 1, 1}}}, 0, {}},
        {"a note ending where it starts has none", {{1, {0x90, 60, 100}}, {1, {0x80, 60, 0}}}, 0, {}},
    };
    for (const Case& c : cases) {
        CMidiBuffer buffer;
        AddAll(buffer, c.events);
        auto it = buffer.begin();
        std::advance(it, c.entry);
        const Gdiplus::RectF r = buffer.GetNoteRect(*it);
        EXPECT_NEAR(r.X, c.expect.X, 1e-6) << c.name;
        EXPECT_NEAR(r.Y, c.expect.Y, 1e-6) << c.name;
        EXPECT_NEAR(r.Width, c.expect.Width, 1e-6) << c.name;
        EXPECT_NEAR(r.Height, c.expect.Height, 1e-6) << c.name;
    }
    CMidiBuffer buffer;
    EXPECT_TRUE(buffer.GetNoteRect(nullptr).Equals({}));
}

TEST(MidiBuffer, CopiesAreDeepAndPairedWithinThemselves)
{
    CMidiBuffer original;
    AddAll(original, {{0, {0x90, 60, 100}}, {1, {0x90, 64, 100}}, {2, {0x80, 60, 0}}, {2, {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7}}});
    for (int assign = 0; assign < 2; ++assign) {
        CMidiBuffer copy;
        if (assign) {
            AddAll(copy, {{9, {0x90, 1, 1}}});
            copy = original;
        } else {
            copy = CMidiBuffer(original);
        }
        EXPECT_EQ(Listing(copy), Listing(original));
        EXPECT_EQ(Partners(copy), Partners(original));
        EXPECT_EQ(copy.GetLowestNote(), 60);
        EXPECT_EQ(copy.GetHighestNote(), 64);
        EXPECT_DOUBLE_EQ(copy.GetLength(), 2.0);
        for (auto a = original.begin(), b = copy.begin(); a != original.end(); ++a, ++b) {
            EXPECT_NE(*a, *b);
            EXPECT_NE((*a)->m_pMessage, (*b)->m_pMessage);
            EXPECT_NE((*a)->m_pMessage->GetData(), (*b)->m_pMessage->GetData());
        }
        // The copy's pending note-on is its own: closing it leaves the original open.
        ASSERT_EQ(copy.GetPendingNoteOns().size(), 1u);
        EXPECT_EQ(copy.GetPendingNoteOns()[0], *std::next(copy.begin()));
        copy.CloseOpenNotes(3.0);
        EXPECT_EQ(copy.GetCount(), 5u);
        EXPECT_EQ(original.GetCount(), 4u);
        EXPECT_EQ(original.GetPendingNoteOns().size(), 1u);
    }
    Entry entry(1.0, Message({0x90, 60, 1}));
    entry.m_pPartner = &entry;
    const Entry copy(entry);
    EXPECT_EQ(copy.m_pPartner, nullptr);
    EXPECT_NE(copy.m_pMessage, entry.m_pMessage);
    EXPECT_EQ(*copy.m_pMessage, *entry.m_pMessage);
}

TEST(MidiBuffer, MergeKeepsEachNoteWithItsOwnNoteOffAndClosesAtTheLongestLength)
{
    CMidiBuffer first, second;
    AddAll(first, {{0, {0xFF, 0x03, 1, 'A'}}, {0, {0x90, 60, 100}}, {2, {0x80, 60, 0}}, {2.5, {0x90, 67, 1}}});
    AddAll(second, {{1, {0x91, 60, 100}}, {3, {0x81, 60, 0}}});
    second.SetLength(8.0);
    auto merged = CMidiBuffer::Merge({&first, nullptr, &second},
                                     [](const Entry& e) { return e.m_pMessage->GetStatus() != 0xFF; });
    EXPECT_EQ(Listing(*merged), (std::vector<std::string>{"0.00:903C64", "1.00:913C64", "2.00:803C00",
                                                          "2.50:904301", "3.00:813C00", "8.00:804300"}));
    EXPECT_EQ(Partners(*merged), (std::vector<int>{2, 4, 0, 5, 1, 3}));
    EXPECT_DOUBLE_EQ(merged->GetLength(), 8.0);
    EXPECT_TRUE(merged->GetPendingNoteOns().empty());
    // The sources are untouched, and no filter keeps everything.
    EXPECT_EQ(first.GetCount(), 4u);
    EXPECT_EQ(CMidiBuffer::Merge({&first}, nullptr)->GetCount(), 5u);
    EXPECT_TRUE(CMidiBuffer::Merge({}, nullptr)->IsEmpty());
}

TEST(MidiBuffer, WalksBackwards)
{
    CMidiBuffer buffer;
    AddAll(buffer, {{2, {0xB0, 1, 2}}, {1, {0xB0, 1, 1}}, {3, {0xB0, 1, 3}}});
    std::vector<double> times;
    for (auto it = buffer.rbegin(); it != buffer.rend(); ++it)
        times.push_back((*it)->m_time);
    EXPECT_EQ(times, (std::vector<double>{3, 2, 1}));
}

} // namespace
